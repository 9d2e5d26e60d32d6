// Every screen fits every phone: each scene, laid out on the content area a page of each
// common screen shape shows, at rest, with the panels a player opens on it, has no text or
// control reaching past the visible area and none lying over another. The whole game runs
// on the SDL backend with its real fonts, as the headless runner builds it.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/dump.h"
#include "engine/script.h"
#include "engine/sdl/run.h"
#include "engine/web/fit.h"
#include "scenes/launch.h"
#include "scenes/registry.h"
#include "tests/support/sdl_images_test.h"
#include "tests/support/temp_dir.h"

namespace {

using nlohmann::json;

struct Shape {
  const char* name;
  int width, height;  ///< the page, CSS pixels
};

// Phones from the small to the tall, a tablet, a computer's window.
const Shape shapes[] = {
    {"390x844", 390, 844}, {"360x800", 360, 800},   {"412x915", 412, 915},   {"375x667", 375, 667},
    {"360x640", 360, 640}, {"768x1024", 768, 1024}, {"1280x800", 1280, 800},
};

struct Box {
  std::string what;
  double x1, y1, x2, y2;
  bool control;
};

std::string describe(const Box& b) {
  std::ostringstream s;
  s << b.what << " [" << b.x1 << "," << b.y1 << " - " << b.x2 << "," << b.y2 << "]";
  return s.str();
}

/// The texts and controls a player sees: visible, not transparent, on the visible area at
/// least in part (a panel waiting beyond the edge is not shown).
std::vector<Box> shownBoxes(const json& objects, double w, double h) {
  std::vector<Box> out;
  for (const json& o : objects) {
    if (!o.value("visible", false) || o.value("alpha", 1.0) <= 0.01) continue;
    std::vector<Box> found;
    if (o.value("kind", "") == "text" && o.contains("text")) {
      std::string t = o["text"].get<std::string>();
      if (t.find_first_not_of(" \n") == std::string::npos) continue;
      double x = o["x"].get<double>(), y = o["y"].get<double>();
      double bw = o["width"].get<double>(), bh = o["height"].get<double>();
      found.push_back({"text \"" + t.substr(0, 40) + "\"", x - bw / 2, y - bh / 2, x + bw / 2, y + bh / 2, false});
    }
    if (o.contains("touch")) {
      const json& t = o["touch"];
      std::string name = o.value("name", o.value("file", o.value("kind", "")));
      found.push_back(
          {"control " + name, t[0].get<double>(), t[1].get<double>(), t[2].get<double>(), t[3].get<double>(), true});
    }
    for (Box& b : found)
      if (b.x2 > 0.5 && b.x1 < w - 0.5 && b.y2 > 0.5 && b.y1 < h - 0.5) out.push_back(b);
  }
  return out;
}

bool inside(const Box& a, const Box& b, double slack) {
  return a.x1 >= b.x1 - slack && a.y1 >= b.y1 - slack && a.x2 <= b.x2 + slack && a.y2 <= b.y2 + slack;
}

/// What is wrong with the screen: a box past the edge, two texts or two controls over each
/// other, a text over a control that is not its label.
std::vector<std::string> faults(const json& objects, double w, double h) {
  const double slack = 0.5, overlap = 1;
  std::vector<std::string> out;
  std::vector<Box> boxes = shownBoxes(objects, w, h);
  Box screen{"the screen", 0, 0, w, h, false};
  for (const Box& b : boxes)
    if (!inside(b, screen, slack)) out.push_back(describe(b) + " reaches past the visible area");
  for (std::size_t i = 0; i < boxes.size(); ++i)
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      const Box &a = boxes[i], &b = boxes[j];
      double ix = std::min(a.x2, b.x2) - std::max(a.x1, b.x1), iy = std::min(a.y2, b.y2) - std::max(a.y1, b.y1);
      if (ix <= overlap || iy <= overlap) continue;
      if (a.control != b.control) {
        const Box &text = a.control ? b : a, &control = a.control ? a : b;
        if (inside(text, control, slack)) continue;  // its label
      }
      out.push_back(describe(a) + " lies over " + describe(b));
    }
  return out;
}

class LayoutTest : public testing_support::SdlImagesTest<Shape> {};

/// One launch straight into a scene, on the content area the page of that shape shows.
struct Launch {
  std::ostringstream warnings, out;
  std::unique_ptr<dolve::Game> game;
  std::unique_ptr<engine::sdl::HeadlessSession> session;

  Launch(const Shape& shape, const std::string& scene, const std::string& dataDir) {
    engine::Size content = engine::web::pageContent({shape.width, shape.height});
    engine::sdl::RunConfig c;
    c.contentWidth = content.width, c.contentHeight = content.height;
    c.assetsDir = DOLVE_ASSETS_PATH;
    c.dataDir = dataDir;
    c.seedSeconds = 7;
    c = engine::sdl::resolveDefaults(c, engine::sdl::RunMode::Headless);
    session = std::make_unique<engine::sdl::HeadlessSession>(
        c, [&](engine::Engine& e) { game = std::make_unique<dolve::Game>(e, warnings, scene); }, out);
  }
  ~Launch() {
    session->engine().appEvent(engine::AppEvent::Exiting);
    session.reset();
  }
  engine::Engine& engine() { return session->engine(); }

  /// Runs a line; "tap TEXT" taps the middle of the control labelled TEXT, or drawn from the
  /// picture TEXT.
  std::string run(const std::string& line) {
    if (line.rfind("tap ", 0) == 0 && !std::isdigit(static_cast<unsigned char>(line[4]))) {
      std::string label = line.substr(4);
      for (const json& o : engine::dumpObjects(engine()))
        if ((o.value("text", "") == label || o.value("file", "") == label) && o.value("visible", false)) {
          std::ostringstream tap;
          tap << "tap " << o["x"].get<double>() << " " << o["y"].get<double>();
          return run(tap.str());
        }
      return "no \"" + label + "\" on screen to tap";
    }
    engine::ScriptRunner::Result r = session->runner().run(line);
    return r.ok ? "" : r.error;
  }
};

// What a player opens over a screen, checked too: the menu's three mode panels, the pause menu
// of a round, paint mode.
struct Opened {
  std::string scene, what;
  std::vector<std::string> lines;
  std::string records = {};  ///< records.json before the launch; empty for none
};

const std::vector<Opened>& openedPanels() {
  static const std::vector<Opened> panels = {
      {"menu", "the moves panel", {"tap MOVES MODE", "wait 1500"}},
      {"menu", "the timed panel", {"tap TIMED MODE", "wait 1500"}},
      {"menu", "the speed panel", {"tap SPEED MODE", "wait 1500"}},
      {"dolve", "the pause menu", {"key escape", "wait 1500"}},
      {"dolve-timed", "the pause menu", {"key escape", "wait 1500"}},
      {"dolve", "paint mode", {"tap powerup_paint.png", "wait 1500"}},
      {"dolve-speed", "paint mode", {"tap powerup_paint.png", "wait 1500"}},
      // A tutorial watched again has its way out at the top.
      {"howtoplay1", "replayed", {}, R"({"version": 17, "tutorialComplete": true})"},
      {"howtoplay2", "replayed", {}, R"({"version": 17, "tutorialComplete": true})"},
      {"howtoplay3", "replayed", {}, R"({"version": 17, "tutorialComplete": true})"},
      {"howtoplay4", "replayed", {}, R"({"version": 17, "tutorialComplete": true})"},
  };
  return panels;
}

TEST_P(LayoutTest, EveryScreenFitsAndNothingLiesOverAnother) {
  const Shape& shape = GetParam();
  std::vector<Opened> cases;
  for (const std::string& scene : dolve::sceneNames()) cases.push_back({scene, "at rest", {"wait 3000"}});
  for (const Opened& o : openedPanels()) {
    Opened c = o;
    c.lines.insert(c.lines.begin(), "wait 3000");
    cases.push_back(c);
  }
  for (const Opened& c : cases) {
    testing_support::TempDir dir;
    if (!c.records.empty()) std::ofstream(dir.path() + "/records.json") << c.records;
    Launch launch(shape, c.scene, dir.path());
    std::string error;
    for (const std::string& line : c.lines)
      if (error.empty()) error = launch.run(line);
    ASSERT_EQ(error, "") << c.scene << ", " << c.what;
    std::vector<std::string> found =
        faults(engine::dumpObjects(launch.engine()), launch.engine().w(), launch.engine().h());
    std::ostringstream all;
    for (const std::string& f : found) all << "\n  " << f;
    EXPECT_TRUE(found.empty()) << shape.name << " (content " << launch.engine().w() << "x" << launch.engine().h()
                               << "), " << c.scene << ", " << c.what << ":" << all.str();
  }
}

// Pictures that stand alone near a side of the screen, not cut by it nor touching it.
struct Alone {
  const char* scene;
  const char* file;
};
const Alone picturesAlone[] = {
    {"menu", "logo.png"},
    {"howtoplay3", "powerup_extend.png"},
    {"howtoplay3", "powerup_paint.png"},
};
constexpr double sideMargin = 10;

TEST_P(LayoutTest, PicturesThatStandAloneKeepClearOfTheSides) {
  const Shape& shape = GetParam();
  for (const Alone& a : picturesAlone) {
    SCOPED_TRACE(std::string(shape.name) + ", " + a.scene + ", " + a.file);
    testing_support::TempDir dir;
    Launch launch(shape, a.scene, dir.path());
    ASSERT_EQ(launch.run("wait 3000"), "");
    double w = launch.engine().w();
    int seen = 0;
    for (const json& o : engine::dumpObjects(launch.engine())) {
      if (o.value("file", "") != a.file || !o.value("visible", false)) continue;
      ++seen;
      double half = o["width"].get<double>() * std::abs(o.value("xScale", 1.0)) / 2, x = o["x"].get<double>();
      EXPECT_GE(x - half, sideMargin) << "its left edge is at " << x - half << " of " << w;
      EXPECT_LE(x + half, w - sideMargin) << "its right edge is at " << x + half << " of " << w;
    }
    EXPECT_GT(seen, 0) << "not on screen";
  }
}

// A screen that changes shape while a scene is up (a browser's bars showing or hiding, a phone
// turned, a window resized): once the scene has settled, it stands as it would have had it been
// opened at the new shape, whatever it was doing when the shape changed.
struct Change {
  Shape from, to;
  const char* when;  ///< what the lines before the change leave: the slide-in under way, or at rest
  std::vector<std::string> before;
  const char* name;  ///< of the case, for the test's name
};

const Change changes[] = {
    {{"390x844", 390, 844}, {"390x788", 390, 788}, "at rest", {"wait 3000"}, "AtRest"},
    {{"390x788", 390, 788}, {"390x844", 390, 844}, "sliding in", {"wait 200"}, "SlidingIn"},
    {{"360x640", 360, 640}, {"412x915", 412, 915}, "at rest", {"wait 3000"}, "AtRest"},
    {{"412x915", 412, 915}, {"768x1024", 768, 1024}, "sliding in", {"wait 300"}, "SlidingIn"},
    {{"1280x800", 1280, 800}, {"375x667", 375, 667}, "at rest", {"wait 3000"}, "AtRest"},
};

class ShapeChangeTest : public testing_support::SdlImagesTest<Change> {};

/// The texts and controls shown, by where they stand, to compare two screens.
std::vector<std::string> placesOf(engine::Engine& e) {
  std::vector<std::string> out;
  for (const Box& b : shownBoxes(engine::dumpObjects(e), e.w(), e.h())) {
    std::ostringstream line;
    line << b.what << " at " << std::lround((b.x1 + b.x2) / 2) << "," << std::lround((b.y1 + b.y2) / 2) << " "
         << std::lround(b.x2 - b.x1) << "x" << std::lround(b.y2 - b.y1);
    out.push_back(line.str());
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST_P(ShapeChangeTest, AScreenStandsAsIfOpenedAtTheShapeItChangedTo) {
  const Change& change = GetParam();
  std::vector<Opened> cases;
  for (const std::string& scene : dolve::sceneNames()) cases.push_back({scene, "on its own", {}});
  for (const Opened& o : openedPanels()) cases.push_back(o);
  // A move under way: the oranges in the second row (the first orange of the first column) are
  // cleared, the columns falling, then the refill popping in.
  cases.push_back({"dolve", "the blocks falling", {"tap block_orange.png", "wait 40"}});
  cases.push_back({"dolve", "the refill popping in", {"tap block_orange.png", "wait 300"}});
  engine::Size to = engine::web::pageContent({change.to.width, change.to.height});
  std::ostringstream size;
  size << "size " << to.width << " " << to.height;
  for (const Opened& c : cases) {
    SCOPED_TRACE(std::string(change.from.name) + " to " + change.to.name + " " + change.when + ", " + c.scene + ", " +
                 c.what);
    // Both run the same lines: the one opened at the old shape changes to the new one midway.
    auto play = [&](const Shape& shape) {
      testing_support::TempDir dir;
      if (!c.records.empty()) std::ofstream(dir.path() + "/records.json") << c.records;
      auto launch = std::make_unique<Launch>(shape, c.scene, dir.path());
      std::vector<std::string> lines = change.before;
      lines.insert(lines.end(), c.lines.begin(), c.lines.end());
      lines.push_back(size.str());
      lines.push_back("wait 3000");
      for (const std::string& line : lines) EXPECT_EQ(launch->run(line), "") << line;
      return launch;
    };
    auto changed = play(change.from);
    auto fresh = play(change.to);
    ASSERT_EQ(changed->engine().w(), to.width);
    ASSERT_EQ(changed->engine().h(), to.height);
    std::vector<std::string> found =
        faults(engine::dumpObjects(changed->engine()), changed->engine().w(), changed->engine().h());
    std::ostringstream all;
    for (const std::string& f : found) all << "\n  " << f;
    EXPECT_TRUE(found.empty()) << all.str();
    EXPECT_EQ(placesOf(changed->engine()), placesOf(fresh->engine()));
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, ShapeChangeTest, testing::ValuesIn(changes),
                         [](const testing::TestParamInfo<Change>& info) {
                           return std::string("s") + info.param.from.name + "to" + info.param.to.name + info.param.name;
                         });

INSTANTIATE_TEST_SUITE_P(Shapes, LayoutTest, testing::ValuesIn(shapes),
                         [](const testing::TestParamInfo<Shape>& info) { return std::string("s") + info.param.name; });

}  // namespace
