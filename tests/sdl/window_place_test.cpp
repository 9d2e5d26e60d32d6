// The window's remembered place: read defensively, and restored only where it can be reached.

#include "engine/sdl/window_place.h"

#include <gtest/gtest.h>

namespace {

using engine::sdl::DesktopRect;
using engine::PixelSize;
using engine::sdl::WindowPlace;
using nlohmann::json;

// A bad size makes the whole value unusable, while a bad position or fullscreen flag is merely
// dropped and the size kept. In the fourth row, "x" as a string and "yes" for the flag still give
// 500 by 750, unplaced and windowed.
TEST(WindowPlace, ReadsOnlyWhatMakesSense) {
  struct Case {
    const char* text;
    bool usable;
    // Compared only when usable is true; the zeros in the refused rows are fillers.
    int width, height;
    bool placed, fullscreen;
  };
  const Case cases[] = {
      {R"({"width":500,"height":750,"x":10,"y":20,"fullscreen":true})", true, 500, 750, true, true},
      {R"({"width":500,"height":750})", true, 500, 750, false, false},
      {R"({"width":500,"height":750,"x":10})", true, 500, 750, false, false},  // half a place is none
      {R"({"width":500,"height":750,"x":"10","y":20,"fullscreen":"yes"})", true, 500, 750, false, false},
      {R"({"width":500,"height":750,"x":1e12,"y":20})", true, 500, 750, false, false},
      {R"({"width":500.5,"height":750})", false, 0, 0, false, false},
      {R"({"width":0,"height":750})", false, 0, 0, false, false},
      {R"({"width":-5,"height":750})", false, 0, 0, false, false},
      {R"({"width":99999999,"height":750})", false, 0, 0, false, false},
      {R"({"height":750})", false, 0, 0, false, false},
      {R"([500,750])", false, 0, 0, false, false},
      {R"("window")", false, 0, 0, false, false},
      {R"(null)", false, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto p = engine::sdl::windowPlaceFromJson(json::parse(c.text));
    // Must be an ASSERT: the lines below dereference p on the strength of c.usable matching.
    ASSERT_EQ(p.has_value(), c.usable);
    if (!p) continue;
    EXPECT_EQ(p->width, c.width);
    EXPECT_EQ(p->height, c.height);
    // Only the presence of x is checked here; the round trip test below compares the coordinates
    // themselves.
    EXPECT_EQ(p->x.has_value(), c.placed);
    EXPECT_EQ(p->fullscreen, c.fullscreen);
  }
}

TEST(WindowPlace, WritesWhatItReadsBack) {
  WindowPlace p;
  // The negative x shows that a position left of the origin is kept, unlike a negative width.
  p.x = -20, p.y = 40, p.width = 600, p.height = 900, p.fullscreen = true;
  auto back = engine::sdl::windowPlaceFromJson(engine::sdl::windowPlaceToJson(p));
  ASSERT_TRUE(back);
  // An optional is compared with a plain number, so a lost x fails here too, without being
  // dereferenced.
  EXPECT_EQ(back->x, -20);
  EXPECT_EQ(back->y, 40);
  EXPECT_EQ(back->width, 600);
  EXPECT_EQ(back->height, 900);
  EXPECT_TRUE(back->fullscreen);
}

TEST(WindowPlace, AWindowNeverStartsLargerThanTheUsableAreaNorBelowThePlayableSize) {
  // --scale 2 on a 1280 x 1024 screen less its panel.
  EXPECT_EQ(engine::sdl::fitInto({1280, 1920}, {1280, 990}), (PixelSize{660, 990}));
  // A size that already fits is returned as it is, never enlarged to fill the area.
  EXPECT_EQ(engine::sdl::fitInto({640, 960}, {1280, 990}), (PixelSize{640, 960}));
  // Here the width is the tighter side: 1000 / 2000 halves both, so 500 becomes 250.
  EXPECT_EQ(engine::sdl::fitInto({2000, 500}, {1000, 1000}), (PixelSize{1000, 250}));
  EXPECT_EQ(engine::sdl::minimumWindowSize({640, 960}, {1280, 990}), (PixelSize{320, 480}));
  EXPECT_EQ(engine::sdl::minimumWindowSize({540, 960}, {1280, 990}), (PixelSize{270, 480}));
  // Half of 640 by 960 is 320 by 480, still too tall for 300, so both sides shrink by 300 / 480 to
  // 200 by 300.
  EXPECT_EQ(engine::sdl::minimumWindowSize({640, 960}, {300, 300}), (PixelSize{200, 300}));
}

TEST(WindowPlace, RestoredWhereTheTitleBarCanBeReached) {
  // The displays stand side by side, meeting at x = 1280. The first one's area runs from y = 30 to
  // 1024, so pulling up a window 750 high gives y = 1024 - 750 = 274, and centring it gives y = 30
  // + (994 - 750) / 2 = 152.
  const std::vector<DesktopRect> two = {{0, 30, 1280, 994}, {1280, 0, 1920, 1080}};
  const PixelSize least{320, 480};
  struct Case {
    const char* what;
    WindowPlace place;
    DesktopRect expected;
  };
  auto at = [](int x, int y, int w, int h) {
    WindowPlace p;
    p.x = x, p.y = y, p.width = w, p.height = h;
    return p;
  };
  WindowPlace unplaced;
  unplaced.width = 500, unplaced.height = 750;
  const Case cases[] = {
      {"as it was", at(100, 100, 500, 750), {100, 100, 500, 750}},
      {"on the second display", at(1500, 50, 600, 900), {1500, 50, 600, 900}},
      {"too small: the minimum", at(100, 100, 100, 100), {100, 100, 320, 480}},
      {"taller than its display: fitted and pulled in", at(100, 100, 700, 1400), {100, 30, 497, 994}},
      {"hanging off the bottom: pulled up", at(100, 600, 500, 750), {100, 274, 500, 750}},
      {"above every display: centred on the first", at(100, -900, 500, 750), {390, 152, 500, 750}},
      {"on an unplugged third display: centred on the first", at(4000, 100, 500, 750), {390, 152, 500, 750}},
      {"no place: centred", unplaced, {390, 152, 500, 750}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = engine::sdl::restoredRect(c.place, two, least);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, c.expected) << r->x << "," << r->y << " " << r->width << "x" << r->height;
  }
  // With neither size nor position set there is nothing to restore, whereas the unplaced case
  // above has a size and is centred.
  EXPECT_FALSE(engine::sdl::restoredRect(WindowPlace{}, two, least));
}

}  // namespace
