// Playing from the keyboard: the board's cursor (arrows, Enter and Space, Shift with an arrow),
// the palette, the focus ring on the pause menu and the menus, a whole round and the tutorial
// played with keys alone. Keys are touches at a cell's or a control's centre, so a round played
// by keys is the round played by touches.

#include <gtest/gtest.h>

#include "board/grid.h"
#include "scenes/tutorial.h"
#include "tests/support/game_screen_fixture.h"
#include "tests/support/round_probe.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/simple_player.h"

namespace {

using testing_support::boardRows;
using testing_support::setBoard;
using Rows = std::vector<std::string>;

/// A key pressed as the headless `key` command presses it: then one frame passes.
void pressKey(testing_support::GameHarness& game, const std::string& text) {
  auto e = engine::parseKeyPress(text);
  ASSERT_TRUE(e) << text;
  game.engine->keyPressed(*e);
  game.frame();
}

class BoardKeys : public testing_support::GameScreenTest {
 protected:
  void keys(const std::vector<std::string>& presses) {
    for (const std::string& k : presses) pressKey(*game, k);
  }
  /// Shows the cursor, then walks it to a cell with the arrows.
  void cursorTo(int col, int row) {
    dolve::BoardCursor& c = screen().cursor();
    if (!c.shown()) pressKey(*game, "left");
    for (int i = 0; i < 8 && c.col() != col; ++i) pressKey(*game, c.col() < col ? "right" : "left");
    for (int i = 0; i < 8 && c.row() != row; ++i) pressKey(*game, c.row() < row ? "down" : "up");
    ASSERT_EQ(c.col(), col);
    ASSERT_EQ(c.row(), row);
  }
};

// A red at (3,3) with a blue to its right and a purple above it, a red pair at (1,6) and (2,6),
// a red triple at the top left.
const Rows keyBoard = {
    "RRRGBY", "GBYOPG", "BYOPGB", "YOPRBY", "OPGBYO", "PGBYOP", "GRROPG",
};

TEST_F(BoardKeys, ArrowsMoveTheCursorAndEnterOrShiftArrowsAreTheFingersTouches) {
  struct Case {
    const char* what;
    std::vector<std::string> presses;  // from a fresh board, the cursor not yet shown
    int col, row;                      // where the cursor ends
    Rows board;                        // the board once the move has settled
    int score, movesLeft;
  };
  const Case cases[] = {
      {"the first arrow only shows the cursor, in the middle", {"right"}, 3, 3, keyBoard, 0, 20},
      {"the arrows stop at the board's edges",
       {"left", "left", "left", "left", "left", "up", "up", "up", "up", "up"},
       0,
       0,
       keyBoard,
       0,
       20},
      {"Enter taps the group under the cursor",
       {"left", "left", "left", "left", "up", "up", "up", "enter"},
       0,
       0,
       {"...GBY", "GBYOPG", "BYOPGB", "YOPRBY", "OPGBYO", "PGBYOP", "GRROPG"},
       3,
       19},
      {"Space taps as Enter does while the cursor is shown",
       {"left", "left", "left", "left", "up", "up", "up", "space"},
       0,
       0,
       {"...GBY", "GBYOPG", "BYOPGB", "YOPRBY", "OPGBYO", "PGBYOP", "GRROPG"},
       3,
       19},
      {"Enter on a pair changes nothing",
       {"left", "left", "left", "down", "down", "down", "enter"},
       1,
       6,
       keyBoard,
       0,
       20},
      {"Shift with an arrow mixes a red into the blue beside it",
       {"right", "shift+right"},
       4,
       3,
       {"RRR.BY", "GBYGPG", "BYOOGB", "YOPPPY", "OPGBYO", "PGBYOP", "GRROPG"},
       0,
       20},
      {"a drag onto a secondary goes back", {"right", "shift+up"}, 3, 2, keyBoard, 0, 20},
      {"a drag off the board goes back", {"left", "left", "left", "left", "shift+left"}, 0, 3, keyBoard, 0, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startGame();
    setBoard(screen(), keyBoard);
    keys(c.presses);
    settle();
    EXPECT_TRUE(screen().cursor().shown());
    EXPECT_EQ(screen().cursor().col(), c.col);
    EXPECT_EQ(screen().cursor().row(), c.row);
    Rows now = boardRows(screen());
    // The refilled cells are new colours: compare only what the move left standing.
    for (std::size_t r = 0; r < now.size(); ++r)
      for (std::size_t col = 0; col < now[r].size(); ++col)
        if (c.board[r][col] == '.') now[r][col] = '.';
    EXPECT_EQ(now, c.board);
    EXPECT_EQ(g().totalScore, c.score);
    EXPECT_EQ(round().movesLeft(), c.movesLeft);
    EXPECT_FALSE(screen().paused());
  }
}

TEST_F(BoardKeys, SpaceAndPPauseWithoutACursorAndAFingerHidesIt) {
  setBoard(screen(), keyBoard);
  pressKey(*game, "space");
  EXPECT_TRUE(screen().paused()) << "no cursor: Space pauses";
  pressKey(*game, "space");
  game->wait(600);
  EXPECT_FALSE(screen().paused());

  pressKey(*game, "up");
  ASSERT_TRUE(screen().cursor().shown());
  tapCell(5, 0);  // a single: nothing happens but the finger's touch
  EXPECT_FALSE(screen().cursor().shown()) << "the finger takes over";
  pressKey(*game, "space");
  EXPECT_TRUE(screen().paused()) << "the cursor is hidden again";
  pressKey(*game, "p");
  game->wait(600);
  EXPECT_FALSE(screen().paused());

  pressKey(*game, "up");
  pressKey(*game, "p");
  EXPECT_TRUE(screen().paused()) << "P pauses, cursor or not";
  EXPECT_FALSE(screen().cursor().shown()) << "the board has slid away";
}

TEST_F(BoardKeys, ThePauseMenuIsPlayedWithTheFocusRing) {
  struct Case {
    const char* what;
    std::vector<std::string> presses;  // once paused
    bool paused;
    std::string scene;
  };
  const Case cases[] = {
      {"Down then Enter is RESUME", {"down", "enter"}, false, "dolve"},
      {"Tab twice then Enter is RESTART", {"tab", "tab", "enter"}, false, "dolve"},
      {"the arrows on the paused board move the ring, not a cursor", {"down", "down", "down", "enter"}, true, "menu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    withoutScenes = {"endgame"};
    startGame();
    pressKey(*game, "escape");
    game->wait(600);
    ASSERT_TRUE(screen().paused());
    for (const std::string& k : c.presses) pressKey(*game, k);
    game->wait(600);
    EXPECT_EQ(eng().scenes().currentName(), c.scene);
    if (c.scene == "dolve") {
      EXPECT_EQ(screen().paused(), c.paused);
    }
    EXPECT_FALSE(c.scene == "dolve" && screen().cursor().shown());
  }
  EXPECT_EQ(scenesOpened(), (std::vector<std::string>{"dolve", "menu"})) << "QUIT, third of the menu";
}

TEST_F(BoardKeys, ResumingWithThePauseButtonInTheRingGivesTheKeysBackToTheBoard) {
  auto onPauseButton = [&] {
    engine::DisplayObject* f = eng().focus().focused();
    if (!f) return false;
    engine::Placement p = engine::placementOf(*f);
    return std::abs(p.tx - pauseButton().x) < 1 && std::abs(p.ty - pauseButton().y) < 1;
  };
  for (int i = 0; i < 12 && !onPauseButton(); ++i) pressKey(*game, "tab");
  ASSERT_TRUE(onPauseButton());
  pressKey(*game, "enter");
  game->wait(600);
  ASSERT_TRUE(screen().paused());
  ASSERT_TRUE(onPauseButton()) << "the ring stays where the player pressed";
  pressKey(*game, "enter");
  game->wait(600);
  EXPECT_FALSE(screen().paused());
  EXPECT_FALSE(eng().focus().shown()) << "the round plays on: no ring left on the pause button";
  // The arrows are the board's again, and Enter taps the cell under the cursor.
  pressKey(*game, "left");
  EXPECT_TRUE(screen().cursor().shown());
  EXPECT_FALSE(eng().focus().shown());
}

TEST_F(BoardKeys, ThePaletteTakesTheArrowsUntilAColourIsChosenThenTheBoardDoes) {
  setBoard(screen(), keyBoard);
  int paint = g().totalPaint;
  ASSERT_GT(paint, 0);
  // The bottom bar in reading order: extend, paint, pause.
  keys({"tab", "tab", "enter"});
  game->wait(600);
  ASSERT_TRUE(round().paintMode());
  keys({"right", "right", "enter"});  // the ring on red, then orange; chosen
  ASSERT_TRUE(round().paintColorChosen());
  EXPECT_EQ(round().paintColor(), "orange");
  EXPECT_FALSE(screen().cursor().shown());
  keys({"right", "enter"});  // the cursor appears in the middle, on the red at (3,3)
  game->wait(600);
  EXPECT_FALSE(round().paintMode());
  EXPECT_EQ(boardRows(screen())[3][3], 'O');
  EXPECT_EQ(g().totalPaint, paint - 1);
  EXPECT_EQ(round().movesLeft(), 19) << "a paint costs a move";
}

TEST_F(BoardKeys, ARoundPlayedByKeysIsTheRoundPlayedByTouches) {
  struct Game {
    std::vector<Rows> boards;
    int score = 0;
    std::string scene;
  };
  // The simple player; byKeys: the same choices made with the cursor.
  auto play = [this](bool byKeys) {
    withoutScenes = {};
    testing_support::HarnessOptions o;
    o.startMs = 7000;
    startGame(o);
    Game out;
    for (int move = 0; move < 40 && eng().scenes().currentName() == "dolve" && round().running(); ++move) {
      auto [at, drag] = testing_support::simpleMove(board().grid());
      if (byKeys) {
        cursorTo(at.col, at.row);
        pressKey(*game, drag ? "shift+right" : "enter");
      } else if (drag) {
        dragCell(at.col, at.row, g().spacing, 0);
      } else {
        tapCell(at.col, at.row);
      }
      settle();
      if (eng().scenes().currentName() == "dolve") out.boards.push_back(boardRows(screen()));
    }
    out.score = g().totalScore;
    game->wait(3000);
    out.scene = eng().scenes().currentName();
    return out;
  };
  Game touches = play(false);
  Game keys = play(true);
  ASSERT_GE(keys.boards.size(), 20u);
  EXPECT_GT(keys.score, 0);
  EXPECT_EQ(keys.boards, touches.boards);
  EXPECT_EQ(keys.score, touches.score);
  EXPECT_EQ(keys.scene, touches.scene);
  EXPECT_EQ(keys.scene, "achievement-firstgame") << "the round has ended";
}

class MenuKeys : public testing_support::ScreenTest {};

TEST_F(MenuKeys, TheMenuItsIntroductionAndTheResultsArePlayedWithTabAndEnter) {
  startGame();
  show("menu");
  auto keys = [this](const std::vector<std::string>& presses) {
    for (const std::string& k : presses) pressKey(*game, k);
    game->wait(700);
  };
  keys({"tab", "enter"});  // MOVES MODE: its introduction, the first time
  ASSERT_EQ(current(), "menu");
  keys({"tab", "enter"});  // the panel's PLAY, above its MENU
  EXPECT_EQ(current(), "dolve");

  // Straight to the results: the round's end by its budget.
  auto& screen = *static_cast<dolve::GameScreen*>(eng().scenes().current());
  dolve::RoundProbe::setMovesLeft(screen.round(), 1);
  setBoard(screen, testing_support::tripleBoard);
  keys({"left", "left", "left", "up", "up", "up", "enter"});
  game->wait(3000);
  ASSERT_EQ(current(), "achievement-firstgame");
  keys({"up", "enter"});  // its CLOSE, at the bottom
  game->wait(700);
  ASSERT_EQ(current(), "gamescore");
  // The results: MENU is the last button, at the bottom.
  keys({"up", "enter"});
  game->wait(700);
  EXPECT_EQ(current(), "menu");
}

class TutorialKeys : public testing_support::ScreenTest {};

TEST_F(TutorialKeys, TheTutorialIsPlayedWithTheKeyboardAlone) {
  testing_support::HarnessOptions o;
  o.firstScene = "";  // a first launch: the tutorial
  game = std::make_unique<testing_support::GameHarness>(o);
  game->start();
  game->wait(1000);
  ASSERT_EQ(current(), "howtoplay1");
  struct Screen {
    const char* scene;
    std::vector<std::string> presses;
  };
  const Screen screens[] = {
      // The reds, then the greens that fell beside the third.
      {"howtoplay1", {"right", "enter", "wait", "enter"}},
      // Red onto blue, the purples; blue onto yellow, the greens.
      {"howtoplay2",
       {"right", "shift+right", "wait", "enter", "wait", "left", "left", "up", "shift+down", "wait", "enter"}},
      {"howtoplay3", {"enter"}},
      {"howtoplay4", {"tab", "enter"}},  // LET'S PLAY
  };
  for (const Screen& s : screens) {
    SCOPED_TRACE(s.scene);
    ASSERT_EQ(current(), s.scene);
    for (const std::string& k : s.presses) {
      if (k == "wait")
        game->wait(1000);
      else
        pressKey(*game, k);
    }
    game->wait(1500);
  }
  EXPECT_EQ(current(), "menu");
  EXPECT_TRUE(g().records.tutorialComplete);
}

TEST_F(TutorialKeys, AfterAMixTheCursorStaysOnABlockAsTheColumnFalls) {
  testing_support::HarnessOptions o;
  o.firstScene = "howtoplay2";
  game = std::make_unique<testing_support::GameHarness>(o);
  game->start();
  game->wait(1000);
  auto& screen = *static_cast<dolve::TutorialScreen*>(eng().scenes().current());
  auto keys = [&](const std::vector<std::string>& presses) {
    for (const std::string& k : presses) {
      if (k == "wait")
        game->wait(1000);
      else
        pressKey(*game, k);
    }
  };
  // Red onto blue and the purples, as the tutorial asks.
  keys({"right", "shift+right", "wait", "enter", "wait"});
  ASSERT_EQ(current(), "howtoplay2");
  dolve::BoardCursor& cursor = *screen.cursor();
  // Yellow up onto blue: the green made above falls into the yellow's cell, leaving the cell
  // above empty; the cursor goes down with it, so Enter taps the greens.
  for (int i = 0; i < 6 && cursor.col() != 1; ++i) keys({cursor.col() < 1 ? "right" : "left"});
  for (int i = 0; i < 6 && cursor.row() != 1; ++i) keys({cursor.row() < 1 ? "down" : "up"});
  ASSERT_EQ(cursor.col(), 1);
  ASSERT_EQ(cursor.row(), 1);
  keys({"shift+up", "wait"});
  EXPECT_EQ(cursor.col(), 1);
  EXPECT_EQ(cursor.row(), 1) << "on the green, not on the emptied cell above it";
  keys({"enter"});
  game->wait(1500);
  EXPECT_EQ(current(), "howtoplay3");
}

}  // namespace
