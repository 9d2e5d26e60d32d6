// The board's rules on plain grids drawn as letters: no engine, no screen.

#include <gtest/gtest.h>

#include <algorithm>

#include "board/grid.h"
#include "tests/support/grid_fixture.h"

namespace {

using dolve::Cell;
using testing_support::gridOf;
using testing_support::rowsOf;
using Rows = std::vector<std::string>;

// Pictures are lists of rows but cells are {col, row}: in the first case {1, 2} is the second
// letter of the third row, a red. A block with no match at its edges gives an empty group, not a
// group of one, while a pair is returned although it is too small to clear.
TEST(Grid, TheGroupAtACellFollowsEdgesOfOneColour) {
  struct Case {
    const char* what;
    Rows picture;
    Cell tapped;
    std::size_t size;
  };
  const Case cases[] = {
      {"an L of four", {"GBYO", "ORPG", "PRGY", "GRRB"}, {1, 2}, 4},
      {"corners only", {"RG", "GR"}, {0, 0}, 0},
      {"a single", {"RGB", "YOP"}, {1, 1}, 0},
      {"a pair", {"YYB", "ROP"}, {1, 0}, 2},
      {"around a hole", {"RRR", "R.R", "RRR"}, {0, 0}, 8},
      {"an empty cell", {"R.R"}, {1, 0}, 0},
      {"off the grid", {"RR"}, {5, 5}, 0},
      {"the whole board", Rows(7, "BBBBBB"), {3, 3}, 42},
      {"a tutorial strip of 5 by 2", {"RRYBB", "GRYYB"}, {4, 1}, 3},
  };
  for (const Case& c : cases) {
    auto group = dolve::groupAt(gridOf(c.picture), c.tapped);
    EXPECT_EQ(group.size(), c.size) << c.what;
    // Sorting comes first because adjacent_find sees only equal neighbours and binary_search needs
    // ordered input.
    std::sort(group.begin(), group.end());
    EXPECT_EQ(std::adjacent_find(group.begin(), group.end()), group.end()) << "no cell twice: " << c.what;
    // An empty group is the right answer for several cases, so the tapped cell is looked for only
    // when there is a group.
    if (!group.empty()) {
      EXPECT_TRUE(std::binary_search(group.begin(), group.end(), c.tapped)) << c.what;
    }
  }
  // The L's cells, exactly.
  auto l = dolve::groupAt(gridOf({"GBYO", "ORPG", "PRGY", "GRRB"}), {1, 1});
  // Sorted so that the comparison depends on which cells are found and not on the order groupAt
  // visits them.
  std::sort(l.begin(), l.end());
  EXPECT_EQ(l, (std::vector<Cell>{{1, 1}, {1, 2}, {1, 3}, {2, 3}}));
}

TEST(Grid, TwoCellsMixOnlyAsTwoDifferentPrimaries) {
  const auto grid = gridOf({"RYB", "GR.", "BBO"});
  struct Case {
    Cell held, target;
    // Null where no mix may come out.
    const char* result;
  };
  const Case cases[] = {
      {{0, 0}, {1, 0}, "orange"}, {{1, 0}, {2, 0}, "green"}, {{1, 1}, {1, 0}, "orange"},
      {{0, 2}, {1, 1}, "purple"},  // the rule is about colours; a drag reaches only neighbours
      {{0, 0}, {0, 0}, nullptr},   // its own cell
      {{0, 2}, {1, 2}, nullptr},   // the same colour
      {{0, 1}, {0, 0}, nullptr},   // a secondary
      {{1, 1}, {2, 1}, nullptr},   // an empty cell
      {{2, 0}, {3, 0}, nullptr},   // off the grid
  };
  for (const Case& c : cases) {
    auto mixed = dolve::mixAt(grid, c.held, c.target);
    if (c.result) {
      // Stops the test here on an empty result, which the next line would otherwise dereference.
      ASSERT_TRUE(mixed) << c.held.col << c.held.row;
      EXPECT_EQ(dolve::colorName(*mixed), c.result);
    } else {
      EXPECT_FALSE(mixed) << c.held.col << c.held.row << " onto " << c.target.col << c.target.row;
    }
  }
}

// In the cleared L, column 1 keeps only its blue, which drops from row 0 to row 3, and the three
// blocks of column 2 each drop by one. The emptied cells are then (1,0), (1,1), (1,2) and (2,0).
TEST(Grid, TheCollapseLetsEveryColumnFallInOrder) {
  struct Case {
    const char* what;
    Rows before, after;
  };
  const Case cases[] = {
      {"nothing missing", {"RG", "BY"}, {"RG", "BY"}},
      {"a cleared L", {"GBY", "O.P", "P.G", "G.."}, {"G..", "O.Y", "P.P", "GBG"}},
      {"holes between blocks", {"R", ".", "B", ".", "Y"}, {".", ".", "R", "B", "Y"}},
      {"an empty column", {"R.", "B."}, {"R.", "B."}},
      {"a 5 by 2 strip", {"R.Y.B", "..YB."}, {"..Y..", "R.YBB"}},
  };
  for (const Case& c : cases) {
    auto grid = gridOf(c.before);
    auto fall = dolve::collapse(grid);
    // The fall is worked out from the grid before anything moves and must be applied to that same
    // grid.
    EXPECT_EQ(rowsOf(dolve::collapsed(grid, fall)), c.after) << c.what;
    // The emptied cells are exactly the empty ones afterwards, column by column from the top.
    std::vector<Cell> empty;
    auto after = gridOf(c.after);
    for (int col = 0; col < after.cols(); ++col)
      for (int row = 0; row < after.rows(); ++row)
        if (after.at({col, row}) == dolve::BlockColor::None) empty.push_back({col, row});
    // Compares the order as well as the cells.
    EXPECT_EQ(fall.emptied, empty) << c.what;
  }
  // Every block is told where it lands, those that stay put too, top to bottom in its column.
  auto fall = dolve::collapse(gridOf({"R", ".", "B"}));
  // Each entry is a start cell and a landing cell: red goes from row 0 to row 1, and blue is
  // listed with row 2 twice.
  EXPECT_EQ(fall.falls, (std::vector<dolve::Fall>{{{0, 0}, {0, 1}}, {{0, 2}, {0, 2}}}));
}

TEST(Grid, AnyMoveLeftSeesAGroupOfThreeOrAMixablePair) {
  struct Case {
    const char* what;
    Rows picture;
    bool movesLeft;
  };
  // A full 7 by 6 board with no two equal neighbours. Red is its only primary and has nothing but
  // green, orange or purple at its edges, so there is neither a group nor a mix.
  const Rows dead = {"RGRGRG", "OPOPOP", "GRGRGR", "POPOPO", "RGRGRG", "OPOPOP", "GRGRGR"};
  // Either kind of move is enough alone: the group of three has no mixable neighbours, and "RYGO"
  // has no two equal blocks.
  const Case cases[] = {
      {"dead: primaries only beside secondaries", dead, false},
      {"a group of three", {"RRRG", "GOPB"}, true},
      {"a pair and no mix", {"RRGB", "OPOG"}, false},
      {"red beside yellow", {"RYGO"}, true},
      {"blue above yellow", {"BG", "YO"}, true},
      {"primaries kept apart", {"BGY", "OPO"}, false},
      {"primaries touching at a corner", {"RG", "OB"}, false},
      {"secondaries only, in pairs", {"GGOO", "PPGG"}, false},
      {"an empty grid", {"...", "..."}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(dolve::anyMoveLeft(gridOf(c.picture)), c.movesLeft) << c.what;
}

}  // namespace
