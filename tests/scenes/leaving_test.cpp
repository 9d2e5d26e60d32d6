// The desktop player's ways to pause: Escape, Space and P do what the pause button does, and
// a running round pauses when the player leaves the window.

#include <gtest/gtest.h>

#include "tests/support/game_screen_fixture.h"
#include "tests/support/round_probe.h"

namespace {

using engine::AppEvent;
using engine::Key;
using testing_support::setBoard;

// Sends key presses and application events straight to the engine, then reads the pause from the
// screen, the board and the round's clock. A key and an application event differ in one way: a key
// pressed during a move is dropped, while leaving the window during a move is remembered and
// pauses once the move settles.
class Leaving : public testing_support::GameScreenTest {
 protected:
  // One frame passes after the press, so the checks that follow see the state a player would see
  // on the next picture.
  void key(Key k, bool ctrl = false) {
    engine::KeyEvent e;
    e.key = k, e.ctrl = ctrl;
    eng().keyPressed(e);
    game->frame();
  }
};

// Each key is pressed twice in a fresh game. The paused state and the board's readiness flip with
// the press, while the slides need the 500 ms that follow.
TEST_F(Leaving, EscapeSpaceAndPToggleThePauseAsTheButtonDoes) {
  for (Key k : {Key::Escape, Key::Space, Key::P}) {
    SCOPED_TRACE(engine::keyName(k));
    startGame();
    key(k);
    EXPECT_TRUE(screen().paused());
    EXPECT_FALSE(board().boardReady());
    game->wait(500);
    // The board rests one whole screen width to the left while the pause menu stands at 0, so the
    // two never share the view.
    EXPECT_EQ(board().blockGroup().x, -g().w);
    EXPECT_EQ(screen().pauseGroup().x, 0);
    // Compared before the second press, so the list holds the single click of the pausing.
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
  // The same key that pauses when pressed plain; only the ctrl flag makes the round ignore it.
  key(Key::P, true);
  EXPECT_FALSE(screen().paused());
  EXPECT_TRUE(sounds().empty());
}

TEST_F(Leaving, ThePauseKeysFollowThePauseButtonsRules) {
  // A block held under the finger.
  setBoard(screen(), testing_support::tripleBoard);
  auto p = cell(0, 6);
  // The finger goes down and stays down, so the key arrives while the block is held. The release
  // at the same point is then a tap on a single, which clears nothing.
  eng().touchBegan(p.x, p.y);
  game->frame();
  key(Key::Escape);
  EXPECT_FALSE(screen().paused());
  eng().touchEnded(p.x, p.y);
  game->wait(700);

  // A move resolving.
  tapCell(0, 0);
  // No time is waited after the tap, so the triple is still clearing. The press is refused rather
  // than kept for later: 700 ms on, the board is ready, which it would not be in a paused round.
  key(Key::Space);
  EXPECT_FALSE(screen().paused());
  game->wait(700);
  EXPECT_TRUE(board().boardReady());
}

TEST_F(Leaving, LosingFocusOrMinimisingPausesARunningRound) {
  for (AppEvent leave : {AppEvent::FocusLost, AppEvent::Suspended}) {
    SCOPED_TRACE(leave == AppEvent::FocusLost ? "focus lost" : "minimised");
    startMode("dolve-timed");
    game->wait(2000);
    // Read after two seconds of play, so the clock is known from a running round. With 58 left
    // here, 58 must still be left after five seconds away, and 57 one second after resuming.
    int before = round().timeLeft();
    eng().appEvent(leave);
    EXPECT_TRUE(screen().paused());
    EXPECT_FALSE(round().clockRunning());
    // Resumed follows at once, so the five seconds pass in an application that is active again,
    // and it is the pause that has to hold the clock.
    if (leave == AppEvent::Suspended) eng().appEvent(AppEvent::Resumed);
    game->wait(5000);
    eng().appEvent(AppEvent::FocusGained);
    EXPECT_EQ(round().timeLeft(), before) << "the clock stood still while the player was away";
    // Coming back shows the paused board; the player resumes.
    EXPECT_TRUE(screen().paused());
    EXPECT_EQ(screen().pauseGroup().x, 0);
    press(pauseMenuButton(0));
    EXPECT_FALSE(screen().paused());
    game->wait(1000);
    EXPECT_EQ(round().timeLeft(), before - 1);
  }
}

TEST_F(Leaving, LeavingChangesNothingWhenTheRoundIsNotRunning) {
  // Already paused: it stays paused (leaving never resumes).
  press(pauseButton());
  eng().appEvent(AppEvent::FocusLost);
  EXPECT_TRUE(screen().paused());
  eng().appEvent(AppEvent::FocusGained);
  // The button toggles, so this press leads to an unpaused round only if losing and regaining
  // focus left the pause as it was.
  press(pauseButton());
  EXPECT_FALSE(screen().paused());
  game->wait(600);

  // Ended.
  startGame();
  // With one move left, clearing the triple spends the budget and ends the round, so the event
  // meets a round that is no longer running.
  dolve::RoundProbe::setMovesLeft(round(), 1);
  setBoard(screen(), testing_support::tripleBoard);
  tapCell(0, 0);
  game->wait(100);
  eng().appEvent(AppEvent::FocusLost);
  EXPECT_FALSE(screen().paused());
}

// Two things happen at different times: the clock stops at the event itself, but the pause waits
// for the move to settle. The seconds and the image scale are therefore read just before the event
// and compared long after it.
TEST_F(Leaving, LeavingMidMoveLetsTheMoveFinishThenPausesWithTheClockStoppedSinceTheLeaving) {
  enum class Move { Clear, Mix, Held };
  struct Case {
    const char* scene;
    Move move;
    AppEvent leave;
  };
  const Case cases[] = {
      {"dolve-timed", Move::Clear, AppEvent::FocusLost}, {"dolve-timed", Move::Clear, AppEvent::Suspended},
      {"dolve-timed", Move::Mix, AppEvent::FocusLost},   {"dolve-timed", Move::Held, AppEvent::FocusLost},
      {"dolve-speed", Move::Clear, AppEvent::FocusLost}, {"dolve-speed", Move::Mix, AppEvent::Suspended},
      {"dolve", Move::Clear, AppEvent::FocusLost},       {"dolve", Move::Mix, AppEvent::Suspended},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + " move " + std::to_string(static_cast<int>(c.move)) +
                 (c.leave == AppEvent::FocusLost ? " focus lost" : " minimised"));
    startMode(c.scene);
    setBoard(screen(), testing_support::tripleBoard);
    game->wait(1500);
    switch (c.move) {
      case Move::Clear:
        tapCell(0, 0);
        break;
      case Move::Mix:
        // One spacing to the right of (4,0) is (5,0), the cell where the green is looked for
        // afterwards.
        dragCell(4, 0, g().spacing, 0);  // blue onto yellow
        break;
      case Move::Held: {
        auto p = cell(0, 6);
        eng().touchBegan(p.x, p.y);
        game->frame();
        break;
      }
    }
    // Guards the case itself: on an idle board the event would pause at once and the deferred
    // pause would go untested.
    ASSERT_FALSE(board().state() == dolve::BoardLock::State::Idle) << "a move under way";
    int seconds = round().timeLeft();
    double shrink = board().imageScale;
    eng().appEvent(c.leave);
    if (c.leave == AppEvent::Suspended) eng().appEvent(AppEvent::Resumed);
    if (c.move == Move::Held) {
      // The held block keeps the move open for three more seconds, which the clock must not count.
      // The move ends, and the pause can follow, only with the release.
      game->wait(3000);
      auto p = cell(0, 6);
      eng().touchEnded(p.x, p.y);  // a single: nothing clears
    }
    game->wait(6000);
    eng().appEvent(AppEvent::FocusGained);
    EXPECT_TRUE(screen().paused()) << "paused once the move had settled";
    EXPECT_EQ(round().timeLeft(), seconds) << "the clock stood still from the leaving on";
    EXPECT_EQ(board().imageScale, shrink);
    EXPECT_EQ(screen().pauseGroup().x, 0) << "the pause menu shows";
    // The move itself finished.
    if (c.move == Move::Clear)
      EXPECT_EQ(std::string(c.scene) == "dolve-speed" ? round().levelPoints() : g().totalScore, 3);
    if (c.move == Move::Mix) EXPECT_EQ(dolve::colorName(board().grid().at({5, 0})), "green");
    press(pauseMenuButton(0));
    EXPECT_FALSE(screen().paused());
    EXPECT_TRUE(board().boardReady());
    game->wait(1000);
    if (std::string(c.scene) == "dolve-timed") EXPECT_EQ(round().timeLeft(), seconds - 1) << "and runs again";
  }
}

// Paint mode --------------------------------------------------------------------------------

enum class Leave { FocusLost, Minimised, Space, P, Escape };

// Every way of leaving closes the palette. Focus loss, minimising, Space and P also pause with
// that same action, while Escape stops at closing it and needs another press to pause.
TEST_F(Leaving, WithThePaletteOpenLeavingPausesAndEscapeClosesThePalette) {
  struct Case {
    const char* scene;
    Leave leave;
  };
  const Case cases[] = {
      {"dolve-timed", Leave::FocusLost}, {"dolve-timed", Leave::Minimised}, {"dolve-timed", Leave::Space},
      {"dolve-speed", Leave::FocusLost}, {"dolve-speed", Leave::P},         {"dolve", Leave::FocusLost},
      {"dolve-timed", Leave::Escape},    {"dolve", Leave::Escape},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + " " + std::to_string(static_cast<int>(c.leave)));
    startMode(c.scene);
    int paint = g().totalPaint;
    press(paintButton());
    game->wait(500);
    ASSERT_TRUE(round().paintMode());
    // Choosing a colour costs nothing by itself, so the paint count taken before the palette
    // opened must still hold after it closes.
    press(swatch(2));  // a colour chosen, not yet used
    int seconds = round().timeLeft();
    double shrink = board().imageScale;
    switch (c.leave) {
      case Leave::FocusLost:
        eng().appEvent(AppEvent::FocusLost);
        break;
      case Leave::Minimised:
        eng().appEvent(AppEvent::Suspended);
        eng().appEvent(AppEvent::Resumed);
        break;
      case Leave::Space:
        key(Key::Space);
        break;
      case Leave::P:
        key(Key::P);
        break;
      case Leave::Escape:
        key(Key::Escape);
        break;
    }
    // The palette closes as a tap on the background closes it: nothing spent.
    EXPECT_FALSE(round().paintMode());
    EXPECT_EQ(g().totalPaint, paint);
    // Twelve seconds serve both outcomes: a paused clock must show the same seconds as before, and
    // after Escape the timed clock must have dropped.
    game->wait(12000);
    EXPECT_EQ(screen().paintGroup().y, layout().paletteOut);
    if (c.leave == Leave::Escape) {
      // Escape only leaves paint mode; the round goes on.
      EXPECT_FALSE(screen().paused());
      EXPECT_TRUE(board().boardReady());
      if (std::string(c.scene) == "dolve-timed") {
        EXPECT_LT(round().timeLeft(), seconds);
      }
      // The checks below expect a paused round, which Escape does not give.
      continue;
    }
    EXPECT_TRUE(screen().paused());
    EXPECT_EQ(round().timeLeft(), seconds) << "the clock stood still while the player was away";
    EXPECT_EQ(board().imageScale, shrink);
    EXPECT_EQ(screen().pauseGroup().x, 0);
    press(pauseMenuButton(0));
    EXPECT_FALSE(screen().paused());
    EXPECT_TRUE(board().boardReady());
  }
}

TEST_F(Leaving, PaintModeSaysHowToLeaveIt) {
  struct Case {
    engine::Platform platform;
    bool keyboard;
    const char* line;
  };
  // Esc is named only when both conditions hold: the platform is Other and there is a keyboard. A
  // keyboard on Android or iOS does not change the line.
  const Case cases[] = {
      {engine::Platform::Other, true, "Tap outside the board or press Esc to cancel"},
      {engine::Platform::Other, false, "Tap outside the board to cancel"},  // a phone's page
      {engine::Platform::Android, true, "Tap outside the board to cancel"},
      {engine::Platform::iOS, true, "Tap outside the board to cancel"},
  };
  for (const Case& c : cases) {
    testing_support::HarnessOptions o;
    o.platform = c.platform;
    o.keyboard = c.keyboard;
    startGame(o);
    press(paintButton());
    game->wait(500);
    // Stays null unless a text directly in the group matches the whole line, so the short wording
    // is not satisfied by the longer one that begins the same way.
    engine::Text* found = nullptr;
    for (auto& child : screen().paintTopGroup().children())
      if (child->kind() == engine::DisplayObject::Kind::Text && static_cast<engine::Text&>(*child).text() == c.line)
        found = static_cast<engine::Text*>(child.get());
    ASSERT_TRUE(found) << c.line;
    engine::Placement p = engine::placementOf(*found);
    EXPECT_GT(p.ty - found->size().height / 2, 0) << "on the screen";
    EXPECT_LT(p.ty + found->size().height / 2, engine::placementOf(board().blockGroup()).ty - g().spacing / 2)
        << "above the board";
  }
}

}  // namespace
