/*
 * Takes a small standard screen through its life: sliding in, leaving by a button or by
 * closeScene, and being built again on the next visit. A button calls leaveTo, which slides the
 * layers out and opens the next scene 510 ms after the release. The tests read layer offsets at
 * chosen times; at rest the title is at y 0 and the centre at x 0. Two scene names share one type,
 * so a test can go from one standard screen to another.
 */
#include "app/standard_screen.h"

#include <gtest/gtest.h>

#include "tests/support/screen_fixture.h"

namespace {

// Never reset between tests, so a test compares it with a value it took itself.
int built = 0;  // scenes of the test kind constructed so far

// A standard scene with three ways out: to "dolve", to "first" and to a scene that does not
// exist.
class StandardTestScene : public dolve::StandardScene {
 public:
  StandardTestScene(engine::Engine& e, dolve::Globals& g) : StandardScene(e, g, "TITLE") { ++built; }
  // Null until build has run; the text it points to is made by the centre group.
  engine::Text* content = nullptr;

 protected:
  void build() override {
    content = &screen().centerGroup().addText("CONTENT", {g_.theme.copyFontFace, 28});
    content->setPosition(g_.w / 2, 400);
    // The number after the pictures shifts the button vertically: PLAY with 0 rests at h - 100,
    // AGAIN with -100 at h - 200.
    addButton("PLAY", "button_normal.png", "button_over.png", 0, [this] { leaveTo("dolve"); });
    addButton("AGAIN", "button_normal.png", "button_over.png", -100, [this] { leaveTo("first"); });
    addButton("NOWHERE", "button_normal.png", "button_over.png", -200, [this] { leaveTo("nowhere"); });
  }
};

class StandardScreenTest : public testing_support::ScreenTest {
 protected:
  void SetUp() override {
    startGame();
    for (std::string name : {"first", "second"})
      eng().scenes().add(name, [this](engine::Engine& e) { return std::make_unique<StandardTestScene>(e, g()); });
  }
  // The cast is unchecked, so call this only while "first" or "second" is the current scene.
  StandardTestScene& scene() { return *static_cast<StandardTestScene*>(eng().scenes().current()); }
};

TEST_F(StandardScreenTest, LayersStartOutOfViewAndSlideInAfterOneMillisecond) {
  eng().scenes().open("first");
  eng().settle();
  auto& s = scene().screen();
  float w = g().w, h = g().h;
  EXPECT_EQ(s.titleGroup().y, -200);
  EXPECT_EQ(s.centerGroup().x, w + 100);
  EXPECT_EQ(s.bottomGroup().y, h + 500);
  EXPECT_EQ(shownTexts(), (std::vector<std::string>{"TITLE", "CONTENT"}));

  game->wait(1);
  EXPECT_EQ(s.centerGroup().x, w + 100) << "the slide starts 1 ms after the screen appeared";
  // 251 ms in, the layers are between their two places; 250 ms more, 501 in all, brings them to
  // rest.
  game->wait(250);
  EXPECT_GT(s.centerGroup().x, 0);
  EXPECT_LT(s.centerGroup().x, w + 100);
  game->wait(250);
  EXPECT_EQ(s.titleGroup().y, 0);
  EXPECT_EQ(s.centerGroup().x, 0);
  EXPECT_EQ(s.bottomGroup().y, h - 100);
  EXPECT_EQ(where("PLAY").ty, h - 100);
  EXPECT_EQ(where("AGAIN").ty, h - 200);
}

TEST_F(StandardScreenTest, ALeavingScreenSlidesOutOpensTheNextScene510msLaterAndIgnoresASecondPress) {
  show("first");
  auto& s = scene().screen();
  // The time of the release, from which the 510 ms are counted.
  double released = press("PLAY");
  EXPECT_EQ(clicks(), 1);
  game->wait(200);
  EXPECT_TRUE(scene().leaving());
  press("AGAIN");  // still on screen, sliding away: the screen leaves once
  press("PLAY");
  EXPECT_EQ(clicks(), 1) << "a press while leaving is not even heard";
  waitUntil(released + 509);
  EXPECT_EQ(s.centerGroup().x, -g().w - 100);
  EXPECT_EQ(s.titleGroup().y, -200);
  EXPECT_EQ(s.bottomGroup().y, g().h + 500);
  EXPECT_EQ(current(), "first");
  game->wait(1);
  EXPECT_EQ(current(), "dolve");
  EXPECT_EQ(scenesOpened(), (std::vector<std::string>{"blank", "first", "dolve"}));
}

TEST_F(StandardScreenTest, AHiddenScreenIsDiscardedSoTheNextVisitBuildsItAfresh) {
  show("first");
  int before = built;
  press("AGAIN");  // to a fresh "first"
  // 510 ms for the old screen to leave and 600 for the new one to slide in.
  game->wait(510 + 600);
  EXPECT_EQ(current(), "first");
  EXPECT_EQ(built, before + 1);
  EXPECT_FALSE(scene().leaving());
  EXPECT_EQ(scene().screen().centerGroup().x, 0) << "slid in again";
  press("PLAY");
  game->wait(600);
  show("second");
  // AGAIN built one and "second" is the other; "dolve" is not of the counted kind.
  EXPECT_EQ(built, before + 2) << "the hidden screen was not kept";
}

TEST_F(StandardScreenTest, CloseSceneSlidesOutTheScreenBuiltLastAndItsControlsStop) {
  show("first");
  // Building this screen takes over the slot that "first" had filled.
  show("second");
  ASSERT_TRUE(g().closeScene.set());

  g().closeScene();
  EXPECT_TRUE(scene().leaving());
  press("PLAY");
  game->wait(600);
  EXPECT_EQ(scene().screen().centerGroup().x, -g().w - 100);
  EXPECT_EQ(current(), "second") << "closeScene opens nothing, and PLAY no longer acts";

  // Once the screen that filled the slot is gone, the slot is empty and calling it is harmless.
  eng().scenes().open("dolve");
  eng().settle();
  EXPECT_FALSE(g().closeScene.set());
  g().closeScene();
}

TEST_F(StandardScreenTest, AButtonToASceneThatDoesNotExistSaysSoAndTheScreenStays) {
  show("first");
  testing::internal::CaptureStderr();
  press("NOWHERE");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("\"nowhere\""), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  game->wait(600);
  // The missing scene must be noticed before the screen counts as leaving, since a leaving screen
  // ignores its buttons and the player would be stuck.
  EXPECT_FALSE(scene().leaving());
  EXPECT_EQ(scene().screen().centerGroup().x, 0);
  press("PLAY");  // the player still has a way on
  game->wait(600);
  EXPECT_EQ(current(), "dolve");
}

}  // namespace
