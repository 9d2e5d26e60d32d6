#pragma once
/// The choices of the simple player that the whole-round tests play: the largest group if it
/// clears, else the first block that mixes with its right-hand neighbour, else a tap on the
/// top-left block. No engine needed.

#include <optional>
#include <vector>

#include "board/grid.h"

namespace testing_support {

struct SimpleMove {
  dolve::Cell at;
  bool dragRight = false;  ///< drag `at` one cell right to mix, instead of tapping it
};

inline SimpleMove simpleMove(const dolve::Grid& grid) {
  std::vector<dolve::Cell> best;
  std::optional<dolve::Cell> mix;
  for (int row = 0; row < grid.rows(); ++row)
    for (int col = 0; col < grid.cols(); ++col) {
      auto group = dolve::groupAt(grid, {col, row});
      if (group.size() > best.size()) best = group;
      if (!mix && dolve::mixAt(grid, {col, row}, {col + 1, row})) mix = dolve::Cell{col, row};
    }
  if (best.size() >= 3) return {best[0], false};
  if (mix) return {*mix, true};
  return {dolve::Cell{0, 0}, false};
}

}  // namespace testing_support
