// A board on which no move is left ends the round, unless a paint in stock can open it.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/game_screen_fixture.h"

namespace {

using testing_support::Point;
using testing_support::setBoard;
using Rows = std::vector<std::string>;

// No group of three and no primary beside another primary: only singles everywhere.
const Rows dead = {"RGRGRG", "OPOPOP", "GRGRGR", "POPOPO", "RGRGRG", "OPOPOP", "GRGRGR"};

class DeadBoard : public testing_support::GameScreenTest {
 protected:
  void SetUp() override {}

  /// True when the label is on view somewhere on the screen.
  bool showsNoMoreMoves() { return shows(screen().view(), "NO MORE MOVES"); }
  static bool shows(const engine::DisplayObject& o, const std::string& text) {
    if (!o.visible) return false;
    if (o.kind() == engine::DisplayObject::Kind::Text) return static_cast<const engine::Text&>(o).text() == text;
    if (o.kind() != engine::DisplayObject::Kind::Group) return false;
    for (auto& child : static_cast<const engine::Group&>(o).children())
      if (shows(*child, text)) return true;
    return false;
  }
  long endgames() {
    auto opened = scenesOpened();
    return std::count(opened.begin(), opened.end(), "endgame");
  }
};

TEST_F(DeadBoard, EndsTheRoundInEveryModeWhenNoPaintIsLeft) {
  struct Case {
    std::string scene;
    double endDelay;
  };
  // The band is held, the board still, long enough to read it: 1.75 s in every mode.
  for (const Case& c : {Case{"dolve", 1750}, Case{"dolve-timed", 1750}, Case{"dolve-speed", 1750}}) {
    startMode(c.scene);
    g().totalPaint = 0;
    setBoard(screen(), dead);
    int moves = round().movesLeft(), seconds = round().timeLeft();
    // A tap on a single: the move resolves 1 ms after the finger is lifted and the board is
    // ready again.
    Point p = cell(2, 3);
    eng().touchBegan(p.x, p.y);
    game->frame();
    eng().touchEnded(p.x, p.y);
    double resolved = eng().now() + 1;
    game->wait(2);
    EXPECT_FALSE(board().boardReady()) << c.scene;
    EXPECT_TRUE(board().ended()) << c.scene;
    EXPECT_TRUE(showsNoMoreMoves()) << c.scene;
    game->wait(300);
    Rows before = testing_support::boardRows(screen());
    float scale = engine::Ref<engine::DisplayObject>(board().blockAt(0, 0))->xScale;
    float imageScale = dolve::Board::imageOf(*board().blockAt(0, 0)).xScale;
    game->wait(resolved + c.endDelay - 0.5 - eng().now());
    EXPECT_EQ(endgames(), 0) << c.scene;
    EXPECT_TRUE(showsNoMoreMoves()) << c.scene;
    EXPECT_EQ(testing_support::boardRows(screen()), before) << c.scene;
    EXPECT_EQ(board().blockAt(0, 0)->xScale, scale) << "the board stands still: " << c.scene;
    EXPECT_EQ(dolve::Board::imageOf(*board().blockAt(0, 0)).xScale, imageScale) << c.scene;
    game->wait(1);
    EXPECT_EQ(endgames(), 1) << "the mode's own delay: " << c.scene;
    game->wait(3000);
    EXPECT_EQ(endgames(), 1) << "the round ends once: " << c.scene;
    // Nothing of the budget was spent to end it, and the clock stopped with the round.
    EXPECT_EQ(round().movesLeft(), moves) << c.scene;
    EXPECT_EQ(round().timeLeft(), seconds) << c.scene;
  }
}

TEST_F(DeadBoard, GoesOnWhilePaintIsInStockAndSaysOnlyAPaintCanOpenIt) {
  for (const std::string scene : {"dolve", "dolve-timed", "dolve-speed"}) {
    startMode(scene);
    ASSERT_GT(g().totalPaint, 0);
    setBoard(screen(), dead);
    tapCell(2, 3);
    game->wait(400);
    EXPECT_TRUE(board().boardReady()) << scene;
    EXPECT_TRUE(shows(screen().view(), "Only a paint can open the board")) << scene;
    EXPECT_EQ(endgames(), 0) << scene;
    // The palette opens over the board: the band goes, so the board can be seen.
    press(paintButton());
    game->wait(500);
    ASSERT_TRUE(round().paintMode()) << scene;
    EXPECT_FALSE(shows(screen().view(), "Only a paint can open the board")) << scene;
    // Left without painting, the board is as dead as before: the band comes back.
    press(cell(2, 3));
    game->wait(500);
    EXPECT_FALSE(round().paintMode()) << scene;
    EXPECT_TRUE(shows(screen().view(), "Only a paint can open the board")) << scene;
    EXPECT_EQ(endgames(), 0) << scene;
    // Paused, the band would lie over the pause menu: it goes with the board and comes back
    // with it.
    press(pauseButton());
    game->wait(500);
    ASSERT_TRUE(screen().paused()) << scene;
    EXPECT_FALSE(showsNoMoreMoves()) << scene;
    press(pauseMenuButton(0));
    game->wait(500);
    EXPECT_FALSE(screen().paused()) << scene;
    EXPECT_TRUE(shows(screen().view(), "Only a paint can open the board")) << scene;
    EXPECT_EQ(endgames(), 0) << scene;
  }
}

TEST_F(DeadBoard, ThePaintThatEmptiesTheStockOnADeadBoardEndsTheRound) {
  startMode("dolve-timed");
  g().totalPaint = 1;
  setBoard(screen(), dead);
  press(paintButton());
  game->wait(500);
  press(swatch(1));  // orange, onto a green that stays without a neighbour of its colour
  press(cell(1, 0));
  ASSERT_EQ(g().totalPaint, 0);
  game->wait(2);
  EXPECT_TRUE(board().ended());
  EXPECT_TRUE(showsNoMoreMoves());
  EXPECT_FALSE(shows(screen().view(), "Only a paint can open the board"));
  game->wait(1700);  // the release was a frame ago: 1.72 s of the band
  EXPECT_EQ(endgames(), 0);
  game->wait(60);
  EXPECT_EQ(endgames(), 1);
}

TEST_F(DeadBoard, ABoardWithAMoveLeftGoesOn) {
  startGame();
  g().totalPaint = 0;
  Rows oneMix = dead;
  oneMix[6][0] = 'Y';  // yellow beside red at (1,6)
  setBoard(screen(), oneMix);
  tapCell(2, 3);
  game->wait(400);
  EXPECT_TRUE(board().boardReady());
  EXPECT_EQ(endgames(), 0);
}

}  // namespace
