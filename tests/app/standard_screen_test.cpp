#include "app/standard_screen.h"

#include <gtest/gtest.h>

#include "tests/support/game_harness.h"

namespace {

// A screen built the standard way that installs its slide-out in closeScene, as the results
// and achievement screens do.
class StandardTestScene : public engine::Scene {
 public:
  StandardTestScene(engine::Engine& e, dolve::Globals& g) : Scene(e), g_(g) {}
  void create() override {
    screen_ = std::make_unique<dolve::StandardScreen>(*this, g_, "TITLE");
    screen_->installCloseScene();
  }
  void didShow() override { screen_->slideIn(); }
  dolve::StandardScreen& screen() { return *screen_; }

 private:
  dolve::Globals& g_;
  std::unique_ptr<dolve::StandardScreen> screen_;
};

struct StandardScreenTest : ::testing::Test {
  void SetUp() override {
    game.start();
    for (std::string name : {"first", "second"})
      game.engine->scenes().add(
          name, [this](engine::Engine& e) { return std::make_unique<StandardTestScene>(e, game.globals); });
  }
  StandardTestScene& open(const std::string& name) {
    game.engine->scenes().open(name);
    game.engine->settle();
    return *static_cast<StandardTestScene*>(game.engine->scenes().current());
  }
  testing_support::GameHarness game;
};

TEST_F(StandardScreenTest, LayersStartOutOfViewAndSlideInAfterOneMillisecond) {
  auto& s = open("first").screen();
  float w = game.globals.w, h = game.globals.h;
  EXPECT_EQ(s.titleGroup().y, -200);
  EXPECT_EQ(s.centerGroup().x, w + 100);
  EXPECT_EQ(s.bottomGroup().y, h + 500);

  game.wait(1);
  EXPECT_EQ(s.centerGroup().x, w + 100) << "the slide starts 1 ms after the screen appeared";
  game.wait(250);
  EXPECT_GT(s.centerGroup().x, 0);
  EXPECT_LT(s.centerGroup().x, w + 100);
  game.wait(250);
  EXPECT_EQ(s.titleGroup().y, 0);
  EXPECT_EQ(s.centerGroup().x, 0);
  EXPECT_EQ(s.bottomGroup().y, h - 100);
}

TEST_F(StandardScreenTest, LeavingSlidesOutThenOpensTheNextScene510msLater) {
  auto& s = open("first").screen();
  game.wait(600);
  s.leaveTo("dolve");
  game.wait(500);
  EXPECT_EQ(s.centerGroup().x, -game.globals.w - 100);
  EXPECT_EQ(s.titleGroup().y, -200);
  EXPECT_EQ(game.engine->scenes().currentName(), "first");
  game.wait(10);
  EXPECT_EQ(game.engine->scenes().currentName(), "dolve");
}

TEST_F(StandardScreenTest, CloseSceneSlidesOutTheScreenBuiltLast) {
  auto& first = open("first");
  game.wait(600);
  auto& second = open("second");
  game.wait(600);
  ASSERT_TRUE(game.globals.closeScene.set());

  game.globals.closeScene();
  game.wait(500);
  EXPECT_EQ(second.screen().centerGroup().x, -game.globals.w - 100);
  EXPECT_EQ(game.engine->scenes().currentName(), "second") << "closeScene opens nothing";
  (void)first;  // already discarded: the slot never reaches it

  // Once the screen that filled the slot is gone, the slot is empty and calling it is harmless.
  game.engine->scenes().open("dolve");
  game.engine->settle();
  EXPECT_FALSE(game.globals.closeScene.set());
  game.globals.closeScene();
}

}  // namespace
