// The moves-mode game screen as a player meets it: the HUD, scoring and awards, the end of
// the round, the pause menu, RESTART and QUIT.

#include <gtest/gtest.h>

#include "tests/support/game_screen_fixture.h"
#include "tests/support/round_probe.h"

namespace {

using testing_support::boardRows;
using testing_support::setBoard;
using Rows = std::vector<std::string>;

class GameScreen : public testing_support::GameScreenTest {
 protected:
  const Rows& triple = testing_support::tripleBoard;
  /// Clears a red triple in the top-left corner, and lets the move resolve.
  void clearTriple() {
    setBoard(screen(), triple);
    tapCell(0, 0);
    settle();
  }
  engine::Text& budgetNumber() { return screen().hud().budgetNumber(); }
  engine::Text& budgetLabel() { return screen().hud().budgetLabel(); }
  engine::Text& scoreNumber() { return screen().hud().scoreNumber(); }
  /// Puts the finger down at p and lifts it at q, one frame apart.
  void pressAndRelease(testing_support::Point p, testing_support::Point q) {
    eng().touchBegan(p.x, p.y);
    game->frame();
    eng().touchEnded(q.x, q.y);
  }
};

TEST_F(GameScreen, CreateSetsTheRoundAndLogsTheStart) {
  EXPECT_EQ(g().gameMode, "moves");
  EXPECT_EQ(g().totalScore, 0);
  EXPECT_EQ(round().movesLeft(), 20);
  EXPECT_EQ(analytics(), (std::vector<std::string>{"Moves Start", "Game Start"}));
  EXPECT_TRUE(game->storedRecords()["movesPlayed"]);
  EXPECT_EQ(budgetNumber().text(), "20");
  EXPECT_EQ(budgetLabel().text(), "MOVES LEFT");
  EXPECT_EQ(scoreNumber().text(), "0");
  // In play: HUD at the top, bottom bar at the bottom, pause menu out to the right.
  EXPECT_EQ(screen().topGroup().y, 0);
  EXPECT_EQ(screen().bottomGroup().y, g().h - 60);
  EXPECT_EQ(screen().pauseGroup().x, g().w + 20);
  EXPECT_EQ(screen().paintGroup().y, g().h + 100);
  EXPECT_FALSE(screen().paintBackground().visible);
  EXPECT_EQ(bar().extend.count->text(), "2");
  EXPECT_EQ(bar().paint.count->text(), "2");
  EXPECT_EQ(bar().extend.button->frame(), 1);
}

TEST_F(GameScreen, TheHudKeepsItsNumbersClearOfTheEdges) {
  clearTriple();
  EXPECT_EQ(scoreNumber().text(), "3");
  EXPECT_EQ(budgetNumber().text(), "19");
  // The score stays against the right edge with its label just left of it.
  engine::Text& label = screen().hud().scoreLabel();
  float right = scoreNumber().x + scoreNumber().size().width / 2;
  EXPECT_NEAR(right, g().w - 22, 0.01);
  EXPECT_LT(label.x + label.size().width / 2, scoreNumber().x - scoreNumber().size().width / 2);
  // The budget number moves with its length and its label follows it.
  EXPECT_EQ(budgetNumber().x, 50);
  EXPECT_GT(budgetLabel().x - budgetLabel().size().width / 2, budgetNumber().x + budgetNumber().size().width / 2);
}

TEST_F(GameScreen, TheGainLabelRisesAndFades) {
  setBoard(screen(), triple);
  pressAndRelease(cell(0, 0), cell(0, 0));
  game->wait(1);
  auto findGain = [&]() -> engine::Text* {
    engine::Group& labels = static_cast<engine::Group&>(*screen().view().children().back());
    for (auto& c : labels.children())
      if (c->kind() == engine::DisplayObject::Kind::Text) return static_cast<engine::Text*>(c.get());
    return nullptr;
  };
  engine::Text* gain = findGain();
  ASSERT_NE(gain, nullptr);
  EXPECT_EQ(gain->text(), "+3");
  EXPECT_EQ(gain->x, g().w - 45);
  EXPECT_EQ(gain->y, 140);
  game->wait(500);
  EXPECT_EQ(gain->y, 100);
  EXPECT_GT(gain->alpha, 0);
  game->wait(500);
  EXPECT_EQ(findGain(), nullptr);
}

TEST_F(GameScreen, AGroupOfTenEarnsAPaintAndSavesIt) {
  const Rows ten = {
      "RRRRRG", "RRRRRB", "GBYOPG", "BYOPGB", "YOPGBY", "OPGBYO", "PGBYOP",
  };
  setBoard(screen(), ten);
  tapCell(0, 0);
  game->wait(5);
  EXPECT_EQ(g().totalScore, 17);
  EXPECT_EQ(g().totalPaint, 3);
  EXPECT_EQ(bar().paint.count->text(), "3");
  EXPECT_EQ(events("vibrate").size(), 1u);
  EXPECT_EQ(sounds(), std::vector<std::string>{"sfx_bonus.wav"}) << "the bonus replaces the clear's click";
  EXPECT_EQ(bar().paint.button->frame(), 1);
  // Saved with the board that earned it, once the refill has come: never apart from it.
  EXPECT_EQ(game->storedRecords()["paintItems"], 2);
  settle();
  EXPECT_EQ(game->storedRecords()["paintItems"], 3);
  EXPECT_EQ(game->storedRecords()["round"]["round"]["score"], 17);

  // A group of nine earns nothing.
  startGame();
  Rows nine = ten;
  nine[1][4] = 'G';
  setBoard(screen(), nine);
  tapCell(0, 0);
  game->wait(5);
  EXPECT_EQ(g().totalPaint, 2);
  EXPECT_EQ(sounds(), std::vector<std::string>{"sfx_click2.wav"});
  EXPECT_TRUE(events("vibrate").empty());
}

TEST_F(GameScreen, TheExtendAwardComesOnceAtTwoHundred) {
  g().totalScore = 195;
  clearTriple();  // 198: nothing yet
  EXPECT_EQ(g().totalExtend, 2);
  setBoard(screen(), {"RRRRGB", "GBYOPG", "BYOPGB", "YOPGBY", "OPGBYO", "PGBYOP", "GBYOPG"});
  tapCell(0, 0);  // four reds: 203
  game->wait(5);
  EXPECT_EQ(g().totalScore, 203);
  EXPECT_EQ(g().totalExtend, 3);
  EXPECT_EQ(bar().extend.count->text(), "3");
  EXPECT_EQ(events("vibrate").size(), 1u);
  EXPECT_EQ(sounds().back(), "sfx_bonus.wav");
  settle();
  EXPECT_EQ(game->storedRecords()["extendItems"], 3);
  EXPECT_EQ(game->storedRecords()["round"]["round"]["extendBonusGiven"], true);
  clearTriple();
  EXPECT_EQ(g().totalExtend, 3) << "once per round";
}

TEST_F(GameScreen, TheExtendAwardBoundIsTwoHundredItself) {
  struct Case {
    const char* mode;
    int before;  ///< the score before a triple (3 points)
    int extendAfter;
  };
  const Case cases[] = {
      {"dolve", 196, 2}, {"dolve", 197, 3}, {"dolve", 198, 3}, {"dolve-timed", 196, 2}, {"dolve-timed", 197, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.before));
    startMode(c.mode);
    g().totalScore = c.before;
    clearTriple();
    EXPECT_EQ(g().totalScore, c.before + 3);
    EXPECT_EQ(g().totalExtend, c.extendAfter);
  }
}

TEST_F(GameScreen, SilentWithSoundAndVibrationOff) {
  g().soundEnabled = false;
  g().vibrateEnabled = false;
  setBoard(screen(), {"RRRRRG", "RRRRRB", "GBYOPG", "BYOPGB", "YOPGBY", "OPGBYO", "PGBYOP"});
  tapCell(0, 0);
  settle();
  EXPECT_TRUE(sounds().empty());
  EXPECT_TRUE(events("vibrate").empty());
  EXPECT_EQ(g().totalPaint, 3) << "the award itself still comes";
}

TEST_F(GameScreen, TheLastMovesCountDownAndTheRoundEndsOnce) {
  dolve::RoundProbe::setMovesLeft(round(), 2);
  clearTriple();
  EXPECT_EQ(budgetNumber().text(), "1");
  EXPECT_EQ(budgetLabel().text(), "MOVE LEFT");
  EXPECT_EQ(budgetNumber().x, 40);

  setBoard(screen(), triple);
  pressAndRelease(cell(0, 0), cell(0, 0));
  double end = eng().now();
  game->wait(1);
  EXPECT_EQ(budgetNumber().text(), "0");
  EXPECT_EQ(budgetLabel().text(), "MOVES LEFT");
  EXPECT_EQ(g().totalScore, 6);
  // The stack falls but nothing refills: the three top cells of the group's row stay empty.
  EXPECT_EQ(board().blockGroup().count(), 39u);
  EXPECT_EQ(boardRows(screen())[0].substr(0, 3), "...");
  game->wait(400);
  EXPECT_FALSE(board().boardReady());
  EXPECT_EQ(board().blockGroup().count(), 39u);

  // No further touch does anything.
  setBoard(screen(), {"......", "RRRYBG", "GBYOPG", "BYOPGB", "YOPGBY", "OPGBYO", "PGBYOP"});
  tapCell(0, 1);
  dragCell(3, 1, 60, 0);
  game->wait(100);
  EXPECT_EQ(g().totalScore, 6);
  EXPECT_EQ(board().blockGroup().count(), 39u);

  auto asked = events("scene");
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back()["name"], "endgame");
  EXPECT_DOUBLE_EQ(asked.back()["t"].get<double>(), end + 1 + 310);
  EXPECT_EQ(scenesOpened(), (std::vector<std::string>{"dolve", "endgame"})) << "asked for once";
}

TEST_F(GameScreen, PauseHidesTheBoardAndResumeBringsItBack) {
  press(pauseButton());
  EXPECT_TRUE(screen().paused());
  EXPECT_FALSE(board().boardReady());
  game->wait(500);
  EXPECT_EQ(board().blockGroup().x, -g().w);
  EXPECT_EQ(screen().pauseGroup().x, 0);
  EXPECT_EQ(sounds(), std::vector<std::string>{"sfx_click2.wav"});

  // While paused a tap where the board was does nothing.
  clearTriple();
  EXPECT_EQ(g().totalScore, 0);

  // RESUME (the first button) brings it back; so would the pause button.
  press(pauseMenuButton(0));
  EXPECT_FALSE(screen().paused());
  EXPECT_TRUE(board().boardReady());
  game->wait(500);
  EXPECT_EQ(board().blockGroup().x, g().blockGroupStartX);
  EXPECT_EQ(screen().pauseGroup().x, g().w + 20);

  press(pauseButton());
  game->wait(500);
  press(pauseButton());
  EXPECT_FALSE(screen().paused()) << "the pause button toggles";
  EXPECT_TRUE(board().boardReady());
}

TEST_F(GameScreen, ThePauseButtonIsInertWhileABlockIsHeldAMoveResolvesOrTheRoundIsOver) {
  // A touch that picks a block up and is lifted over the pause button.
  setBoard(screen(), triple);
  pressAndRelease(cell(0, 6), pauseButton());
  game->wait(5);
  EXPECT_FALSE(screen().paused());
  EXPECT_TRUE(board().boardReady());
  EXPECT_EQ(screen().bottomGroup().children().front()->tint, (engine::Color{1, 1, 1, 1}));

  // During the 50 ms that a clear takes to resolve.
  setBoard(screen(), triple);
  tapCell(0, 0);
  press(pauseButton());
  EXPECT_FALSE(screen().paused());
  settle();
  EXPECT_TRUE(board().boardReady());

  // After the end.
  dolve::RoundProbe::setMovesLeft(round(), 1);
  clearTriple();
  press(pauseButton());
  game->wait(500);
  EXPECT_FALSE(screen().paused());
  EXPECT_FALSE(board().boardReady());
  EXPECT_EQ(board().blockGroup().x, g().blockGroupStartX);
}

TEST_F(GameScreen, RestartBuildsAFreshRoundWithoutEvaluatingTheOldOne) {
  clearTriple();
  auto* before = &screen();
  press(pauseButton());
  game->wait(500);
  press(pauseMenuButton(1));
  EXPECT_NE(&screen(), before);
  EXPECT_EQ(eng().scenes().currentName(), "dolve");
  EXPECT_EQ(analytics(),
            (std::vector<std::string>{"Moves Start", "Game Start", "Game Restart", "Moves Start", "Game Start"}));
  EXPECT_EQ(g().totalScore, 0);
  EXPECT_EQ(round().movesLeft(), 20);
  EXPECT_EQ(g().gamesPlayed, 0);
  game->wait(600);
  EXPECT_EQ(board().blockGroup().count(), 42u);
  EXPECT_TRUE(board().boardReady());
  for (auto& name : scenesOpened()) EXPECT_NE(name, "endgame");
}

TEST_F(GameScreen, TheFirstPlayFlagIsSavedOnlyOnTheFirstRoundEver) {
  // A later round's create leaves the file alone: RESTART writes once (the kept round
  // forgotten), and the new round's screen writes nothing.
  press(pauseButton());
  game->wait(500);
  EXPECT_EQ(game->storedRecords()["movesPlayed"], true);
  int writes = 0;
  eng().storage().setGate([&](const std::string& name) {
    writes += name == "records.json";
    return true;
  });
  press(pauseMenuButton(1));
  game->wait(700);
  EXPECT_EQ(eng().scenes().currentName(), "dolve");
  EXPECT_EQ(writes, 1);
}

TEST_F(GameScreen, QuitAsksForTheMenuAndEvaluatesNothing) {
  clearTriple();
  press(pauseButton());
  game->wait(500);
  press(pauseMenuButton(2));
  EXPECT_EQ(scenesOpened().back(), "menu");
  EXPECT_EQ(g().totalScore, 3) << "kept until the next round's create";
  for (auto& name : scenesOpened()) EXPECT_NE(name, "endgame");
}

}  // namespace
