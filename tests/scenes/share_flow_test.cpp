// A completed share on the screens that carry the share controls: the share achievement screen
// comes in between and its CLOSE goes on where the player was.

#include <gtest/gtest.h>

#include "tests/support/screen_fixture.h"

namespace {

using Strings = std::vector<std::string>;

class ShareFlow : public testing_support::ScreenTest {
 protected:
  void SetUp() override {
    startGame(engine::Platform::iOS);
    g().gameMode = "moves";
    g().totalScore = 250;
    dolve::Records stored;
    stored.bests["highscore"] = 240;
    g().shownBests.load(g().modes, stored);
  }
  /// Posts a tweet from the screen on display, as the player does.
  void tweet() {
    press("share_twitter.png");
    ASSERT_TRUE(eng().popups().endShare(true));
    eng().settle();
  }
};

TEST_F(ShareFlow, TheFirstShareFromAResultsScreenComesBackToIt) {
  show("gamescore");
  int extend = g().totalExtend;
  tweet();
  game->wait(505);
  EXPECT_EQ(standard().screen().centerGroup().x, -g().w - 100) << "slid out";
  game->wait(600);
  ASSERT_EQ(current(), "achievement-share");
  EXPECT_TRUE(g().records.shared);
  EXPECT_EQ(g().totalExtend, extend + 1);
  press("CLOSE");
  game->wait(510 + 600);
  EXPECT_EQ(current(), "gamescore");
  EXPECT_EQ(shownTexts(), (Strings{"MOVES MODE", "250", "HIGH SCORE: 250"})) << "the second showing";

  // A second completed share changes nothing.
  tweet();
  game->wait(1200);
  EXPECT_EQ(current(), "gamescore");
  EXPECT_EQ(standard().screen().centerGroup().x, 0);
  EXPECT_EQ(g().totalExtend, extend + 1);
}

TEST_F(ShareFlow, TheFirstSharesAwardOnAFullStockSavesAStockTheNextLaunchReads) {
  g().totalExtend = dolve::maxStock;
  g().records.extendItems = dolve::maxStock;
  g().saveRecords();
  show("gamescore");
  tweet();
  game->wait(1200);
  ASSERT_EQ(current(), "achievement-share");
  EXPECT_EQ(game->storedRecords()["extendItems"], dolve::maxStock);
  testing_support::HarnessOptions again = testing_support::GameHarness::blank();
  again.dataDir = game->dataDir();
  testing_support::GameHarness next(again);
  next.start();
  EXPECT_EQ(next.warnings.str(), "");
  EXPECT_EQ(next.globals.totalExtend, dolve::maxStock);
}

TEST_F(ShareFlow, AShareInTheMiddleOfTheQueueResumesItWithTheNextEntry) {
  g().achievementQueue = dolve::AchievementQueue({"achievement-combo5", "achievement-combo10"});
  g().achievementQueue.start();
  g().nextAchievement();
  game->wait(600);
  ASSERT_EQ(current(), "achievement-combo5");
  tweet();
  game->wait(1200);
  ASSERT_EQ(current(), "achievement-share");
  Strings seen;
  while (current() != "gamescore" && seen.size() < 5) {
    seen.push_back(current());
    press("CLOSE");
    game->wait(510 + 600);  // the next one has slid in
  }
  EXPECT_EQ(seen, (Strings{"achievement-share", "achievement-combo10"}));
  EXPECT_EQ(current(), "gamescore");
}

}  // namespace
