// Taps, drags, mixing and the collapse, played on boards drawn as letters.

#include <gtest/gtest.h>

#include "board/rules.h"
#include "tests/support/game_screen_fixture.h"

namespace {

using testing_support::boardRows;
using testing_support::setBoard;
using Rows = std::vector<std::string>;

class Moves : public testing_support::GameScreenTest {};

const Rows lShape = {
    "GBYOPG", "BYOPGB", "YOPGBY", "ORPGBY", "PRGYOB", "GRRBYO", "BOGPYR",
};

TEST_F(Moves, TapClearsTheWholeLShapedGroupAndCollapsesItsColumns) {
  setBoard(screen(), lShape);
  tapCell(1, 4);
  // The group goes 1 ms after the touch ended; the columns above it fall and the emptied
  // cells at their tops are refilled.
  Rows after = boardRows(screen());
  EXPECT_EQ(after[3].substr(0, 3), "OBP") << "column 1 fell by three, column 2 by one";
  EXPECT_EQ(after[4].substr(0, 3), "PYP");
  EXPECT_EQ(after[5].substr(0, 3), "GOG");
  EXPECT_EQ(after[6], "BOGPYR");
  EXPECT_EQ(g().totalScore, 5);
  EXPECT_EQ(round().movesLeft(), 19);
  EXPECT_EQ(g().bestCombo, 4);
  EXPECT_EQ(board().blockGroup().count(), 42u);
  settle();
  EXPECT_TRUE(board().boardReady());
  for (auto& child : board().blockGroup().children()) {
    auto* b = dolve::Board::blockOf(*child);
    EXPECT_EQ(child->x, b->col * g().spacing);
    EXPECT_EQ(child->y, b->row * g().spacing) << b->name;
    EXPECT_EQ(b->name, std::to_string(b->col) + std::to_string(b->row));
  }
}

TEST_F(Moves, SinglesPairsAndCornersClearNothing) {
  struct Case {
    const char* what;
    int col, row;
    int bestCombo;
  };
  const Rows picture = {
      "RGBYOP",
      "GROBPO",  // the reds at (0,0) and (1,1) touch only at a corner
      "BYYOPG",  // a yellow pair at (1,2), (2,2)
      "YOPGBR", "OPGBRY", "PGBRYO", "GBRYOP",
  };
  const Case cases[] = {{"corner only", 0, 0, 0}, {"single", 3, 3, 0}, {"pair", 1, 2, 2}};
  for (const Case& c : cases) {
    startGame();
    setBoard(screen(), picture);
    tapCell(c.col, c.row);
    game->wait(5);
    EXPECT_EQ(boardRows(screen()), picture) << c.what;
    EXPECT_EQ(g().bestCombo, c.bestCombo) << c.what;
    EXPECT_EQ(round().movesLeft(), 20) << c.what;
    EXPECT_EQ(g().totalScore, 0) << c.what;
    EXPECT_TRUE(board().boardReady()) << c.what;
    EXPECT_TRUE(sounds().empty()) << c.what;
  }
}

TEST_F(Moves, TheTimeLineOfAClear) {
  setBoard(screen(), lShape);
  engine::Engine& e = eng();
  dolve::Board& b = board();
  testing_support::Point p = cell(1, 4);
  e.touchBegan(p.x, p.y);
  game->frame();
  e.touchEnded(p.x, p.y);
  double end = e.now();
  EXPECT_FALSE(b.boardReady());
  EXPECT_EQ(b.blockGroup().count(), 42u) << "the group is only collected at the end of the touch";
  e.advance(0.5);
  EXPECT_EQ(b.blockGroup().count(), 42u);
  e.advance(0.5);  // 1 ms: removed, scored, charged, refilled hidden
  EXPECT_EQ(g().totalScore, 5);
  std::size_t hidden = 0;
  for (auto& child : b.blockGroup().children()) hidden += child->visible ? 0 : 1;
  EXPECT_EQ(hidden, 4u);
  e.advance(49.9);
  EXPECT_FALSE(b.boardReady());
  e.advance(0.1);  // 51 ms
  EXPECT_TRUE(b.boardReady());
  e.advance(251 - (e.now() - end));
  auto played = events("sound");
  ASSERT_EQ(played.size(), 2u);
  EXPECT_EQ(played[0]["file"], "sfx_click2.wav") << "the clear's own sound";
  EXPECT_DOUBLE_EQ(played[0]["t"].get<double>(), end + 1);
  EXPECT_EQ(played[1]["file"], "sfx_bloop.wav");
  EXPECT_DOUBLE_EQ(played[1]["t"].get<double>(), end + 251);
}

TEST(Mixing, TheTableMixesOnlyTwoDifferentPrimaries) {
  struct Case {
    const char *held, *target, *result;
  };
  const Case cases[] = {
      {"red", "blue", "purple"},     {"red", "yellow", "orange"},  {"yellow", "blue", "green"},
      {"yellow", "red", "orange"},   {"blue", "red", "purple"},    {"blue", "yellow", "green"},
      {"red", "red", nullptr},       {"green", "blue", nullptr},   {"red", "orange", nullptr},
      {"purple", "yellow", nullptr}, {"green", "orange", nullptr},
  };
  for (const Case& c : cases) {
    auto r = dolve::mixResult(dolve::colorOfName(c.held), dolve::colorOfName(c.target));
    if (c.result) {
      ASSERT_TRUE(r) << c.held << "+" << c.target;
      EXPECT_EQ(dolve::colorName(*r), c.result);
    } else {
      EXPECT_FALSE(r) << c.held << "+" << c.target;
    }
  }
}

TEST_F(Moves, DragsMixOnAnyAxisAndTheMixedBlockComesToRest) {
  struct Case {
    const char* what;
    int col, row;
    float dx, dy;
    Rows before, after;  // only the first four columns' rows matter; the rest stay
  };
  const Rows base = {
      "GOPGOP", "OPGOPG",
      "PGRBGO",  // red at (2,2), blue at (3,2)
      "GOYOPG",  // yellow at (2,3)
      "OPBGOP",  // blue at (2,4)
      "PGOPGO", "GOPGOP",
  };
  const Case cases[] = {
      // Red onto its blue neighbour to the right: purple stays in the blue's cell; column 2
      // above the red falls by one.
      {"right", 2, 2, 60, 0, base, {"GO.GOP", "OPPOPG", "PGGPGO", "GOYOPG", "OPBGOP", "PGOPGO", "GOPGOP"}},
      // Red down onto yellow: orange stays there; column 2 above falls.
      {"down", 2, 2, 0, 60, base, {"GO.GOP", "OPPOPG", "PGGBGO", "GOOOPG", "OPBGOP", "PGOPGO", "GOPGOP"}},
      // Yellow up onto red: orange falls back into the yellow's cell.
      {"up", 2, 3, 0, -60, base, {"GO.GOP", "OPPOPG", "PGGBGO", "GOOOPG", "OPBGOP", "PGOPGO", "GOPGOP"}},
  };
  for (const Case& c : cases) {
    startGame();
    setBoard(screen(), c.before);
    dragCell(c.col, c.row, c.dx, c.dy);
    Rows got = boardRows(screen());
    for (int r = 0; r < 7; ++r)
      for (int col = 0; col < 6; ++col)
        if (c.after[r][col] != '.') {
          EXPECT_EQ(got[r][col], c.after[r][col]) << c.what << " row " << r << " col " << col;
        }
    EXPECT_EQ(g().totalScore, 0) << c.what;
    EXPECT_EQ(round().movesLeft(), 20) << "a mix is free: " << c.what;
    EXPECT_EQ(g().bestCombo, 0) << c.what;
    EXPECT_EQ(board().blockGroup().count(), 42u) << c.what;
    // Ready again 50 ms after the touch ended; the only sound is the refill's bloop.
    game->wait(49);
    EXPECT_FALSE(board().boardReady()) << c.what;
    game->wait(1);
    EXPECT_TRUE(board().boardReady()) << c.what;
    game->wait(300);
    EXPECT_EQ(sounds(), std::vector<std::string>{"sfx_bloop.wav"}) << c.what;
  }
}

TEST_F(Moves, RejectedDragsJumpBackUntintedAndCostNothing) {
  struct Case {
    const char* what;
    int col, row;
    float dx, dy;
  };
  const Rows base = {
      "RGBYOP",
      "GRRGPO",  // red at (1,1) next to red (2,1); green at (0,1)
      "BYOPPG", "YOPGBR", "OPGBRY", "PGBRYO", "GBRYOP",
  };
  const Case cases[] = {
      {"onto the same colour", 1, 1, 60, 0},
      {"onto a secondary", 1, 1, -60, 0},
      {"a secondary onto a primary", 3, 1, 0, 60},  // green onto purple... and onto anything
      {"off the grid", 0, 0, -60, 0},
      {"back into its own cell", 1, 1, 30, 0},
      {"exactly half a cell left", 2, 3, -48, 0},
      {"exactly half a cell up", 4, 4, 0, -48},
  };
  for (const Case& c : cases) {
    startGame();
    setBoard(screen(), base);
    dragCell(c.col, c.row, c.dx, c.dy);
    EXPECT_TRUE(board().boardReady()) << c.what;
    EXPECT_EQ(boardRows(screen()), base) << c.what;
    for (auto& child : board().blockGroup().children()) {
      auto* b = dolve::Board::blockOf(*child);
      EXPECT_EQ(child->x, b->col * g().spacing) << c.what;
      EXPECT_EQ(child->y, b->row * g().spacing) << c.what;
      EXPECT_EQ(child->tint, (engine::Color{1, 1, 1, 1})) << c.what;
    }
    game->wait(400);
    EXPECT_TRUE(sounds().empty()) << c.what;
  }
}

TEST_F(Moves, ACancelledTouchPutsTheBlockBackUntintedAndJudgesNothing) {
  struct Case {
    const char* what;
    Rows rows;
    int col, row;
    float dx, dy;
  };
  const Rows mixable = {
      "RGBYOP",
      "GRRGPO",  // red at (2,1) under blue at (2,0)
      "BYOPPG", "YOPGBR", "OPGBRY", "PGBRYO", "GBRYOP",
  };
  const Case cases[] = {
      {"a drag that would mix", mixable, 2, 1, 0, -60},
      {"a drag that would be rejected", mixable, 1, 1, 60, 0},
      {"a tap on a group of three", testing_support::tripleBoard, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startGame();
    setBoard(screen(), c.rows);
    testing_support::Point p = cell(c.col, c.row);
    eng().touchBegan(p.x, p.y);
    game->frame();
    for (int i = 1; i <= 18; ++i) {
      eng().touchMoved(p.x + c.dx * static_cast<float>(i) / 18, p.y + c.dy * static_cast<float>(i) / 18);
      game->frame();
    }
    eng().touchCancelled();
    settle();
    EXPECT_TRUE(board().boardReady());
    EXPECT_FALSE(board().selectedBlock());
    EXPECT_EQ(boardRows(screen()), c.rows);
    EXPECT_EQ(round().movesLeft(), 20);
    for (auto& child : board().blockGroup().children()) {
      auto* b = dolve::Board::blockOf(*child);
      EXPECT_EQ(child->x, b->col * g().spacing) << b->name;
      EXPECT_EQ(child->y, b->row * g().spacing) << b->name;
      EXPECT_EQ(dolve::Board::imageOf(*child).tint, (engine::Color{1, 1, 1, 1})) << b->name;
    }
    EXPECT_TRUE(sounds().empty());
  }
}

TEST_F(Moves, HalfCellBoundariesRoundHalvesUp) {
  struct Case {
    const char* what;
    float dx, dy;
    bool mixes;
  };
  // Yellow at (2,3) with a red on every side.
  const Rows base = {
      "GOPGOP", "OPGOPG", "PGRBGO", "GRYROG", "OPRGOP", "PGOPGO", "GOPGOP",
  };
  const Case cases[] = {
      {"right 48", 48, 0, true}, {"right 47", 47, 0, false}, {"left 48", -48, 0, false},
      {"left 49", -49, 0, true}, {"down 48", 0, 48, true},   {"down 47", 0, 47, false},
      {"up 48", 0, -48, false},  {"up 49", 0, -49, true},    {"past a cell stops a cell away", 300, 0, true},
  };
  for (const Case& c : cases) {
    startGame();
    setBoard(screen(), base);
    dragCell(2, 3, c.dx, c.dy);
    bool mixed = boardRows(screen()) != base;
    EXPECT_EQ(mixed, c.mixes) << c.what;
  }
}

TEST_F(Moves, TheHorizontalTestComesFirst) {
  const Rows base = {
      "GOPGOP", "OPGOPG",
      "PGRBGO",  // red (2,2), blue right of it
      "GOYOPG",  // yellow below it
      "OPBGOP", "PGOPGO", "GOPGOP",
  };
  setBoard(screen(), base);
  // 25 right and 25 down in one frame, then on to 60 and 60: a horizontal drag onto blue.
  testing_support::Point p = cell(2, 2);
  eng().touchBegan(p.x, p.y);
  game->frame();
  eng().touchMoved(p.x + 25, p.y + 25);
  game->frame();
  EXPECT_EQ(board().dragDirection(), "horz");
  eng().touchMoved(p.x + 60, p.y + 60);
  game->frame();
  EXPECT_EQ(board().selectedBlock()->y, 2 * g().spacing) << "a horizontal drag keeps its row";
  eng().touchEnded(p.x + 60, p.y + 60);
  EXPECT_EQ(boardRows(screen())[2][3], 'P');
}

TEST_F(Moves, ABlockPickedUpWhileFallingIsDraggedFromItsCell) {
  // Clear a group under a red so it falls, then drag the red as it falls.
  const Rows base = {
      "GOPGOP",
      "OPRBOG",  // red (2,1) will fall to (2,4); blue (3,1) will fall to (3,4)
      "PGYYGO", "GOYYPG", "OPYYOP", "PGOPGO", "GOPGOP",
  };
  setBoard(screen(), base);
  tapCell(2, 2);   // the six yellows
  game->wait(60);  // ready again, the reds still falling
  ASSERT_TRUE(board().boardReady());
  auto* red = board().blockAt(2, 4);
  ASSERT_NE(red, nullptr);
  ASSERT_LT(red->y, 4 * g().spacing) << "still on its way down";
  // Pick it up where it is and drag it left by less than half a cell: rejected.
  testing_support::Point at{board().blockGroup().x + red->x, board().blockGroup().y + red->y};
  eng().touchBegan(at.x, at.y);
  game->frame();
  for (int i = 1; i <= 6; ++i) {
    eng().touchMoved(at.x - 5.0f * i, at.y);
    game->frame();
  }
  eng().touchEnded(at.x - 30, at.y);
  EXPECT_EQ(red->x, 2 * g().spacing);
  EXPECT_EQ(red->y, 4 * g().spacing) << "back in its own cell, not the in-between point";
  game->wait(500);
  EXPECT_EQ(red->y, 4 * g().spacing);
}

// A block at rest always stands in its own cell, however it was touched while it fell.
TEST_F(Moves, ABlockTouchedWhileFallingComesToRestInItsCell) {
  // Column 1 falls by three after the L clears: the yellow from (1,0) falls to (1,3).
  const auto atRest = [&](const char* what) {
    for (auto& child : board().blockGroup().children()) {
      auto* b = dolve::Board::blockOf(*child);
      EXPECT_EQ(child->x, b->col * g().spacing) << what << " " << b->name;
      EXPECT_EQ(child->y, b->row * g().spacing) << what << " " << b->name;
    }
  };
  const auto pointAt = [&](engine::DisplayObject& block) {
    auto& group = board().blockGroup();
    return testing_support::Point{group.x + block.x, group.y + block.y};
  };
  {
    // Picked up while falling, held still until the fall is over, then dragged and rejected.
    setBoard(screen(), lShape);
    tapCell(1, 4);
    game->wait(60);
    ASSERT_TRUE(board().boardReady());
    engine::DisplayObject* falling = board().blockAt(1, 3);
    ASSERT_LT(falling->y, 3 * g().spacing) << "still on its way down";
    testing_support::Point at = pointAt(*falling);
    eng().touchBegan(at.x, at.y);
    game->wait(400);  // the fall ends under the finger
    for (int i = 1; i <= 6; ++i) {
      eng().touchMoved(at.x + 5.0f * static_cast<float>(i), at.y);
      game->frame();
    }
    eng().touchEnded(at.x + 30, at.y);
    game->wait(500);
    atRest("rejected drag");
  }
  {
    // Painted while falling.
    startGame();
    setBoard(screen(), lShape);
    tapCell(1, 4);
    game->wait(60);
    press(paintButton());
    game->wait(100);  // the palette is most of the way in
    float red = screen().paintGroup().child(0).x;
    eng().touchBegan(red, screen().paintGroup().y);
    game->frame();
    eng().touchEnded(red, screen().paintGroup().y);
    ASSERT_TRUE(round().paintColorChosen());
    engine::DisplayObject* falling = board().blockAt(1, 3);
    ASSERT_LT(falling->y, 3 * g().spacing) << "still on its way down";
    testing_support::Point at = pointAt(*falling);
    eng().touchBegan(at.x, at.y);
    game->frame();
    eng().touchEnded(at.x, at.y);
    ASSERT_EQ(boardRows(screen())[3][1], 'R') << "painted";
    game->wait(2000);
    atRest("painted");
  }
}

// The finger drifts off the block into the gap before it is lifted: a tap all the same.
TEST_F(Moves, TheHeldBlockIsUntintedWhereverItsTouchEnds) {
  setBoard(screen(), testing_support::tripleBoard);
  testing_support::Point p = cell(3, 3);
  eng().touchBegan(p.x + 25, p.y);
  game->frame();
  eng().touchMoved(p.x + 44, p.y);
  game->frame();
  for (auto* hit : eng().touches().hits(p.x + 44, p.y))
    ASSERT_EQ(dolve::Board::blockOf(*hit), nullptr) << "the finger is between blocks";
  eng().touchEnded(p.x + 44, p.y);
  game->wait(5);
  EXPECT_EQ(board().blockAt(3, 3)->tint, (engine::Color{1, 1, 1, 1}));
}

TEST_F(Moves, PointsPerGroupSize) {
  const std::pair<int, int> table[] = {{3, 3},  {4, 5},   {5, 7},   {6, 9},   {7, 11}, {8, 13},
                                       {9, 15}, {10, 17}, {15, 27}, {20, 37}, {42, 81}};
  for (auto [n, p] : table) EXPECT_EQ(dolve::pointsFor(n), p) << n;
}

}  // namespace
