#include "engine/sdl/layout.h"

#include <gtest/gtest.h>

namespace {

using engine::Size;
using engine::fitContent;
using engine::PixelSize;
using engine::visibleContent;

struct VisibleCase {
  PixelSize window;
  Size expected;
};

TEST(LayoutTest, TheDesignAreaFillsTheOpeningWindowAndIsCutAtTheRightOrBottom) {
  const VisibleCase cases[] = {
      {{640, 960}, {640, 960}},  {{1280, 1920}, {640, 960}},  // the design shape, any size
      {{800, 1000}, {640, 800}}, {{1000, 960}, {640, 614}},   // wider: cut at the bottom
      {{600, 1200}, {480, 960}}, {{300, 900}, {320, 960}},    // taller: cut at the right
      {{435, 652}, {640, 959}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.window.width) + "x" + std::to_string(c.window.height));
    Size v = visibleContent(c.window);
    EXPECT_FLOAT_EQ(v.width, c.expected.width);
    EXPECT_FLOAT_EQ(v.height, c.expected.height);
    // Seen through the fit used for the rest of the run, it starts at the top-left corner and
    // spans the window in both directions.
    auto view = fitContent(v, c.window);
    EXPECT_FLOAT_EQ(view.offsetX, 0);
    EXPECT_FLOAT_EQ(view.offsetY, 0);
    EXPECT_NEAR(v.width * view.scale, c.window.width, view.scale);
    EXPECT_NEAR(v.height * view.scale, c.window.height, view.scale);
  }
}

struct FitCase {
  Size content;
  PixelSize window;
  float scale, offsetX, offsetY;
};

TEST(LayoutTest, LaterWindowShapesLetterboxTheContentUniformly) {
  const FitCase cases[] = {
      {{640, 960}, {640, 960}, 1, 0, 0},      {{640, 960}, {900, 600}, 0.625f, 250, 0},
      {{640, 960}, {1280, 960}, 1, 320, 0},   {{640, 960}, {640, 1200}, 1, 0, 120},
      {{640, 800}, {800, 1000}, 1.25f, 0, 0}, {{640, 800}, {1601, 1000}, 1.25f, 401, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.window.width) + "x" + std::to_string(c.window.height));
    auto v = fitContent(c.content, c.window);
    EXPECT_FLOAT_EQ(v.scale, c.scale);
    EXPECT_FLOAT_EQ(v.offsetX, c.offsetX);
    EXPECT_FLOAT_EQ(v.offsetY, c.offsetY);
    EXPECT_FLOAT_EQ(v.content.width, c.content.width);
  }
}

TEST(LayoutTest, WindowPixelsMapBackToContentUnits) {
  auto v = fitContent({640, 960}, {900, 600});
  struct Probe {
    float px, py, x, y;
  };
  for (Probe p : {Probe{250, 0, 0, 0}, Probe{650, 600, 640, 960}, Probe{450, 300, 320, 480}, Probe{0, 0, -400, 0}}) {
    EXPECT_FLOAT_EQ(v.toContentX(p.px), p.x);
    EXPECT_FLOAT_EQ(v.toContentY(p.py), p.y);
  }
}

TEST(LayoutTest, DefaultWindowsHaveTheContentShapeOrTheScaleAskedFor) {
  using engine::sdl::defaultWindowSize;
  struct Case {
    Size content;
    float scale;
    PixelSize usable, expected;
  };
  const Case cases[] = {
      {{640, 960}, 2, {800, 600}, {1280, 1920}},  // asked for: honoured as is
      {{600, 700}, 0.75f, {800, 600}, {450, 525}},
      {{640, 960}, 0, {1920, 1050}, {594, 891}},    // 85% of the height, exactly 2:3
      {{640, 960}, 0, {500, 1000}, {474, 711}},     // narrowed to the usable width
      {{640, 960}, 0, {3840, 2100}, {1190, 1785}},  // a big display gets a big window
  };
  for (const auto& c : cases) {
    PixelSize s = defaultWindowSize(c.content, c.scale, c.usable);
    EXPECT_EQ(s, c.expected) << s.width << "x" << s.height;
  }
}

}  // namespace
