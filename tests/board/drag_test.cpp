// The drag gesture on its own: a finger's path in, the block's place and target out.

#include <gtest/gtest.h>

#include <vector>

#include "board/drag.h"

namespace {

using dolve::Cell;
using dolve::DragGesture;
using dolve::Point;

struct Step {
  float dx, dy;  // the finger from where it went down
};

/// Presses cell home with the finger at (500, 500), then moves it once a frame along path.
DragGesture play(Cell home, const std::vector<Step>& path, float spacing = 96) {
  DragGesture drag(spacing);
  drag.press(home, 500, 500);
  for (Step s : path) {
    drag.moveTo(500 + s.dx, 500 + s.dy);
    drag.step();
  }
  return drag;
}

TEST(DragGesture, RecognisesADragPastTwentyUnitsOnOneAxisHorizontalFirst) {
  struct Case {
    const char* what;
    std::vector<Step> path;
    std::string direction;
  };
  const Case cases[] = {
      {"still", {}, ""},
      {"exactly 20 right", {{20, 0}}, ""},
      {"21 right", {{21, 0}}, "horz"},
      {"21 up", {{0, -21}}, "vert"},
      {"19 both ways", {{19, -19}}, ""},
      {"25 right and 25 down in one frame", {{25, 25}}, "horz"},
      {"down first, then right: the axis stays", {{0, 30}, {60, 30}}, "vert"},
  };
  for (const Case& c : cases) {
    DragGesture drag = play({2, 3}, c.path);
    EXPECT_EQ(drag.direction(), c.direction) << c.what;
    EXPECT_EQ(drag.dragging(), !c.direction.empty()) << c.what;
  }
}

TEST(DragGesture, TheBlockFollowsOneAxisByAtMostOneCell) {
  struct Case {
    const char* what;
    std::vector<Step> path;
    Point at;
  };
  const Case cases[] = {
      {"30 right", {{30, 0}}, {222, 288}},
      {"30 right, then the finger wanders down", {{30, 0}, {30, 70}}, {222, 288}},
      {"carried past a cell", {{300, 10}}, {288, 288}},
      {"carried up past a cell", {{0, -300}}, {192, 192}},
  };
  for (const Case& c : cases) {
    DragGesture drag = play({2, 3}, c.path);
    auto at = drag.step();
    ASSERT_TRUE(at) << c.what;
    EXPECT_EQ(*at, c.at) << c.what;
  }
  // Before a drag the block is left alone, and without a press there is nothing to move.
  DragGesture tap = play({2, 3}, {{10, 10}});
  EXPECT_FALSE(tap.step());
  DragGesture idle(96);
  idle.moveTo(700, 700);
  EXPECT_FALSE(idle.step());
  EXPECT_FALSE(idle.pressed());
}

TEST(DragGesture, ABlockTargetsTheNearestCellHalvesRoundingUp) {
  struct Case {
    const char* what;
    float dx, dy;
    Cell target;
  };
  const Case cases[] = {
      {"right 48", 48, 0, {3, 3}}, {"right 47", 47, 0, {2, 3}},     {"left 48", -48, 0, {2, 3}},
      {"left 49", -49, 0, {1, 3}}, {"down 48", 0, 48, {2, 4}},      {"up 48", 0, -48, {2, 3}},
      {"up 49", 0, -49, {2, 2}},   {"past a cell", 300, 0, {3, 3}}, {"a tap", 15, 15, {2, 3}},
  };
  for (const Case& c : cases) EXPECT_EQ(play({2, 3}, {{c.dx, c.dy}}).target(), c.target) << c.what;
  // Off the grid is the caller's business: the first column dragged left targets column -1.
  EXPECT_EQ(play({0, 0}, {{-60, 0}}).target(), (Cell{-1, 0}));
  // Any spacing: a 5 by 2 tutorial strip on a 540 wide screen.
  EXPECT_EQ(play({4, 1}, {{0, -41}}, 81).target(), (Cell{4, 0}));
  EXPECT_EQ(play({4, 1}, {{0, -40}}, 81).target(), (Cell{4, 1}));
}

TEST(DragGesture, APressStartsAfresh) {
  DragGesture drag = play({1, 1}, {{60, 0}});
  ASSERT_TRUE(drag.dragging());
  drag.press({4, 4}, 100, 100);
  EXPECT_FALSE(drag.dragging());
  EXPECT_EQ(drag.home(), (Cell{4, 4}));
  drag.reset();
  EXPECT_FALSE(drag.pressed());
}

}  // namespace
