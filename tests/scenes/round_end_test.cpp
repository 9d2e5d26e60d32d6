// A round played to its end by the player, through "endgame" and the achievement screens it
// earned, to the results screen of its mode.

#include <gtest/gtest.h>

#include "tests/support/game_screen_fixture.h"
#include "tests/support/screen_fixture.h"

namespace {

using testing_support::setBoard;
using Strings = std::vector<std::string>;

// A group of five reds in the top row: a combo of 5, seven points.
const std::vector<std::string> fiveBoard = {
    "RRRRRY", "GBYOPG", "BYOPGB", "YOPGBY", "OPGBYO", "PGBYOP", "GBYOPG",
};

class RoundEnd : public testing_support::GameScreenTest {
 protected:
  void SetUp() override { withoutScenes.clear(); }
  /// Presses the button of the screen on display with this label, where it stands now.
  void pressButton(const std::string& label) {
    auto found = testing_support::buttonsNamed(eng(), label);
    ASSERT_EQ(found.size(), 1u) << label << " on " << eng().scenes().currentName();
    engine::Placement p = engine::placementOf(*found.front());
    game->tap(static_cast<float>(p.tx), static_cast<float>(p.ty));
  }
  /// Closes the achievement screens one by one, as the player does; returns their names.
  Strings closeAchievements() {
    Strings seen;
    while (eng().scenes().currentName().starts_with("achievement-")) {
      seen.push_back(eng().scenes().currentName());
      pressButton("CLOSE");
      game->wait(1200);
    }
    return seen;
  }
  void clearFive() {
    setBoard(screen(), fiveBoard);
    tapCell(0, 0);
    settle();
  }
};

TEST_F(RoundEnd, AMovesRoundEndsOnItsResultsScreenThroughTheAchievementsItEarned) {
  startMode("dolve");
  for (int move = 0; move < 20; ++move) clearFive();
  game->wait(1000);
  EXPECT_EQ(closeAchievements(), (Strings{"achievement-firstgame", "achievement-combo5", "achievement-score100"}));
  EXPECT_EQ(eng().scenes().currentName(), "gamescore");
  EXPECT_TRUE(testing_support::textShowing(eng(), "140"));
  EXPECT_TRUE(testing_support::textShowing(eng(), "NEW HIGH SCORE!"));

  nlohmann::json stored = game->storedRecords();
  EXPECT_EQ(stored["highscore"], 140);
  EXPECT_EQ(stored["gamesPlayed"], 1);
  EXPECT_EQ(stored["firstgame"], true);
  EXPECT_EQ(stored["combo5"], true);
  EXPECT_EQ(stored["score100"], true);
  EXPECT_EQ(stored["paintItems"], 3);
  EXPECT_EQ(stored["extendItems"], 3);
}

TEST_F(RoundEnd, ATimedRoundEndsOnItsResultsScreen) {
  startMode("dolve-timed");
  clearFive();
  game->wait(61 * 1000);
  EXPECT_EQ(closeAchievements(), (Strings{"achievement-firstgame", "achievement-combo5"}));
  EXPECT_EQ(eng().scenes().currentName(), "gamescore-timed");
  nlohmann::json stored = game->storedRecords();
  EXPECT_EQ(stored["timedscore"], 7);
  EXPECT_EQ(stored["highscore"], 0);
  EXPECT_EQ(stored["gamesPlayed"], 1);
  EXPECT_EQ(stored["paintItems"], 3);
  EXPECT_EQ(stored["extendItems"], 2);
}

TEST_F(RoundEnd, ASpeedRoundEndsOnItsResultsScreenWithTheLevelReached) {
  startMode("dolve-speed");
  game->wait(20 * 1000);  // nothing cleared: the blocks vanish at level 1
  EXPECT_EQ(closeAchievements(), Strings{"achievement-firstgame"});
  EXPECT_EQ(eng().scenes().currentName(), "gamescore-speed");
  EXPECT_TRUE(testing_support::textShowing(eng(), "HIGHEST LEVEL: 1")) << "level 1 is no new best";
  EXPECT_FALSE(testing_support::textShowing(eng(), "NEW HIGHEST LEVEL!"));
  nlohmann::json stored = game->storedRecords();
  EXPECT_EQ(stored["speedscore"], 1);
  EXPECT_EQ(stored["gamesPlayed"], 1);

  // The next round earns nothing and goes straight to the results screen.
  pressButton("PLAY AGAIN");
  game->wait(600);
  ASSERT_EQ(eng().scenes().currentName(), "dolve-speed");
  game->wait(20 * 1000);
  EXPECT_EQ(eng().scenes().currentName(), "gamescore-speed");
  EXPECT_TRUE(testing_support::textShowing(eng(), "HIGHEST LEVEL: 1"));
  EXPECT_EQ(game->storedRecords()["gamesPlayed"], 2);
}

TEST_F(RoundEnd, ARestartedRoundIsNotEvaluated) {
  startMode("dolve");
  clearFive();
  press(pauseButton());
  game->wait(600);
  press(pauseMenuButton(1));  // RESTART
  game->wait(600);
  EXPECT_EQ(g().gamesPlayed, 0);
  EXPECT_EQ(game->storedRecords()["gamesPlayed"], 0);
  EXPECT_EQ(game->storedRecords()["combo5"], false);
}

}  // namespace
