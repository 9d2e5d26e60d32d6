// The desktop player's ways to pause: Escape, Space and P do what the pause button does, and
// a running round pauses when the player leaves the window.

#include <gtest/gtest.h>

#include "tests/support/game_screen_fixture.h"

namespace {

using engine::AppEvent;
using engine::Key;
using testing_support::setBoard;

class Leaving : public testing_support::GameScreenTest {
 protected:
  void key(Key k, bool ctrl = false) {
    engine::KeyEvent e;
    e.key = k, e.ctrl = ctrl;
    eng().keyPressed(e);
    game->frame();
  }
};

TEST_F(Leaving, EscapeSpaceAndPToggleThePauseAsTheButtonDoes) {
  for (Key k : {Key::Escape, Key::Space, Key::P}) {
    SCOPED_TRACE(engine::keyName(k));
    startGame();
    key(k);
    EXPECT_TRUE(screen().paused());
    EXPECT_FALSE(board().boardReady());
    game->wait(500);
    EXPECT_EQ(board().blockGroup().x, -g().w);
    EXPECT_EQ(screen().pauseGroup().x, 0);
    EXPECT_EQ(sounds(), std::vector<std::string>{"sfx_click2.wav"});
    key(k);
    EXPECT_FALSE(screen().paused());
    EXPECT_TRUE(board().boardReady());
    game->wait(500);
    EXPECT_EQ(board().blockGroup().x, g().blockGroupStartX);
  }
}

TEST_F(Leaving, OtherKeysAndCtrlPLeaveTheRoundAlone) {
  key(Key::Enter);
  key(Key::Q);
  key(Key::P, true);
  EXPECT_FALSE(screen().paused());
  EXPECT_TRUE(sounds().empty());
}

TEST_F(Leaving, ThePauseKeysFollowThePauseButtonsRules) {
  // A block held under the finger.
  setBoard(screen(), testing_support::tripleBoard);
  auto p = cell(0, 6);
  eng().touchBegan(p.x, p.y);
  game->frame();
  key(Key::Escape);
  EXPECT_FALSE(screen().paused());
  eng().touchEnded(p.x, p.y);
  game->wait(700);

  // A move resolving.
  tapCell(0, 0);
  key(Key::Space);
  EXPECT_FALSE(screen().paused());
  game->wait(700);
  EXPECT_TRUE(board().boardReady());

  // Paint mode: the pause button is out of reach there.
  press(paintButton());
  ASSERT_TRUE(round().paintMode);
  key(Key::P);
  EXPECT_FALSE(screen().paused());
}

TEST_F(Leaving, LosingFocusOrMinimisingPausesARunningRound) {
  for (AppEvent leave : {AppEvent::FocusLost, AppEvent::Suspended}) {
    SCOPED_TRACE(leave == AppEvent::FocusLost ? "focus lost" : "minimised");
    startMode("dolve-timed");
    game->wait(2000);
    int before = round().timeLeft;
    eng().appEvent(leave);
    EXPECT_TRUE(screen().paused());
    EXPECT_FALSE(round().clockRunning);
    if (leave == AppEvent::Suspended) eng().appEvent(AppEvent::Resumed);
    game->wait(5000);
    eng().appEvent(AppEvent::FocusGained);
    EXPECT_EQ(round().timeLeft, before) << "the clock stood still while the player was away";
    // Coming back shows the paused board; the player resumes.
    EXPECT_TRUE(screen().paused());
    EXPECT_EQ(screen().pauseGroup().x, 0);
    press(pauseMenuButton(0));
    EXPECT_FALSE(screen().paused());
    game->wait(1000);
    EXPECT_EQ(round().timeLeft, before - 1);
  }
}

TEST_F(Leaving, LeavingChangesNothingWhenTheRoundIsNotRunning) {
  // Already paused: it stays paused (leaving never resumes).
  press(pauseButton());
  eng().appEvent(AppEvent::FocusLost);
  EXPECT_TRUE(screen().paused());
  eng().appEvent(AppEvent::FocusGained);
  press(pauseButton());
  EXPECT_FALSE(screen().paused());
  game->wait(600);

  // Resolving a move.
  setBoard(screen(), testing_support::tripleBoard);
  tapCell(0, 0);
  eng().appEvent(AppEvent::FocusLost);
  EXPECT_FALSE(screen().paused());
  game->wait(700);
  EXPECT_TRUE(board().boardReady());

  // Paint mode.
  press(paintButton());
  ASSERT_TRUE(round().paintMode);
  eng().appEvent(AppEvent::FocusLost);
  EXPECT_FALSE(screen().paused());
  EXPECT_TRUE(round().paintMode);

  // Ended.
  startGame();
  round().movesLeft = 1;
  setBoard(screen(), testing_support::tripleBoard);
  tapCell(0, 0);
  game->wait(100);
  eng().appEvent(AppEvent::FocusLost);
  EXPECT_FALSE(screen().paused());
}

}  // namespace
