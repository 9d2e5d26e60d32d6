/*
 * Keeps the board as one row-by-row array and works out groups, mixes, falls and remaining moves
 * from it. The rules read cells through at(), which reports an off-grid cell as empty. collapse()
 * only describes the falls, and collapsed() applies them to a fresh grid, so the source grid is
 * left as it was.
 */
#include "board/grid.h"

#include "board/rules.h"

namespace dolve {

// Negative sizes become 0. The cells are sized from the members cols_ and rows_, which must
// therefore stay declared before cells_.
Grid::Grid(int cols, int rows)
    : cols_(cols < 0 ? 0 : cols),
      rows_(rows < 0 ? 0 : rows),
      cells_(static_cast<std::size_t>(cols_) * static_cast<std::size_t>(rows_)) {}

BlockColor Grid::at(Cell c) const {
  if (!contains(c)) return BlockColor::None;
  return cells_[static_cast<std::size_t>(c.row) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(c.col)];
}

void Grid::set(Cell c, BlockColor color) {
  if (!contains(c)) return;
  cells_[static_cast<std::size_t>(c.row) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(c.col)] = color;
}

std::vector<Cell> groupAt(const Grid& grid, Cell c) {
  const BlockColor color = grid.at(c);
  if (color == BlockColor::None) return {};
  std::vector<Cell> group{c};
  std::vector<bool> seen(static_cast<std::size_t>(grid.cols() * grid.rows()));
  auto mark = [&](Cell x) { seen[static_cast<std::size_t>(x.row * grid.cols() + x.col)] = true; };
  auto marked = [&](Cell x) { return seen[static_cast<std::size_t>(x.row * grid.cols() + x.col)]; };
  mark(c);
  // Breadth first: the order of the group is of no consequence, and no recursion is needed.
  for (std::size_t i = 0; i < group.size(); ++i) {
    Cell at = group[i];
    for (Cell n :
         {Cell{at.col - 1, at.row}, Cell{at.col + 1, at.row}, Cell{at.col, at.row - 1}, Cell{at.col, at.row + 1}}) {
      // The bounds test must come first: with 5 columns, column -1 of row 1 would index 4, the
      // last cell of row 0.
      if (!grid.contains(n) || marked(n) || grid.at(n) != color) continue;
      // Marked when queued rather than when visited, so a cell reached from two sides enters the
      // group once.
      mark(n);
      group.push_back(n);
    }
  }
  if (group.size() < 2) group.clear();
  return group;
}

std::optional<BlockColor> mixAt(const Grid& grid, Cell held, Cell target) {
  if (held == target) return std::nullopt;
  const BlockColor a = grid.at(held);
  const BlockColor b = grid.at(target);
  if (a == BlockColor::None || b == BlockColor::None) return std::nullopt;
  return mixResult(a, b);
}

Collapse collapse(const Grid& grid) {
  Collapse out;
  for (int col = 0; col < grid.cols(); ++col) {
    std::vector<int> filled;
    for (int row = 0; row < grid.rows(); ++row)
      if (grid.at({col, row}) != BlockColor::None) filled.push_back(row);
    int k = static_cast<int>(filled.size());
    // With 5 rows and blocks in rows 1 and 3, k is 2 and top is 3: rows 0 to 2 are emptied, and
    // the blocks fall from 1 to 3 and from 3 to 4.
    int top = grid.rows() - k;
    for (int row = 0; row < top; ++row) out.emptied.push_back({col, row});
    for (int i = 0; i < k; ++i) out.falls.push_back({{col, filled[static_cast<std::size_t>(i)]}, {col, top + i}});
  }
  return out;
}

Grid collapsed(const Grid& grid, const Collapse& c) {
  Grid out(grid.cols(), grid.rows());
  for (const Fall& f : c.falls) out.set(f.to, grid.at(f.from));
  return out;
}

bool anyMoveLeft(const Grid& grid) {
  for (int row = 0; row < grid.rows(); ++row) {
    for (int col = 0; col < grid.cols(); ++col) {
      Cell c{col, row};
      if (groupAt(grid, c).size() >= 3) return true;
      // Right and down cover every pair of neighbours once.
      for (Cell n : {Cell{col + 1, row}, Cell{col, row + 1}})
        if (mixAt(grid, c, n)) return true;
    }
  }
  return false;
}

}  // namespace dolve
