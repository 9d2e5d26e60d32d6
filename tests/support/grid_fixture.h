#pragma once
/// Boards drawn as rows of letters, top row first: R red, Y yellow, B blue, G green,
/// O orange, P purple; "." for an empty cell. No engine needed.

#include <string>
#include <vector>

#include "board/grid.h"

namespace testing_support {

inline std::string colorOfLetter(char c) {
  switch (c) {
    case 'R':
      return "red";
    case 'Y':
      return "yellow";
    case 'B':
      return "blue";
    case 'G':
      return "green";
    case 'O':
      return "orange";
    case 'P':
      return "purple";
  }
  return {};
}

inline char letterOfColor(const std::string& name) {
  if (name.empty()) return '.';
  if (name == "red") return 'R';
  if (name == "yellow") return 'Y';
  if (name == "blue") return 'B';
  if (name == "green") return 'G';
  if (name == "orange") return 'O';
  if (name == "purple") return 'P';
  return '?';
}

/// The grid of a picture; every row as wide as the first.
inline dolve::Grid gridOf(const std::vector<std::string>& rows) {
  int cols = rows.empty() ? 0 : static_cast<int>(rows[0].size());
  dolve::Grid grid(cols, static_cast<int>(rows.size()));
  for (int r = 0; r < grid.rows(); ++r)
    for (int c = 0; c < cols; ++c)
      grid.set({c, r},
               dolve::colorOfName(colorOfLetter(rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)])));
  return grid;
}

/// The picture of a grid.
inline std::vector<std::string> rowsOf(const dolve::Grid& grid) {
  std::vector<std::string> rows;
  for (int r = 0; r < grid.rows(); ++r) {
    std::string line;
    for (int c = 0; c < grid.cols(); ++c) line += letterOfColor(dolve::colorName(grid.at({c, r})));
    rows.push_back(line);
  }
  return rows;
}

}  // namespace testing_support
