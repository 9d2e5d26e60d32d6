#pragma once
/// The board as a plain value and the rules that read it: the group at a cell (the flood fill
/// of a tap), whether two cells mix and into what, the collapse that lets every column fall,
/// and whether any move is left. Any number of columns and rows; nothing of the screen.

#include <compare>
#include <optional>
#include <string>
#include <vector>

#include "board/colors.h"

namespace dolve {

/// A cell of the board: column from the left, row from the top, both from 0.
struct Cell {
  int col = 0, row = 0;
  auto operator<=>(const Cell&) const = default;
};

/// A colour in every cell, or None for an empty cell.
class Grid {
 public:
  /// An empty grid of cols columns and rows rows.
  Grid(int cols, int rows);

  int cols() const { return cols_; }
  int rows() const { return rows_; }
  /// True when c lies on the grid.
  bool contains(Cell c) const { return c.col >= 0 && c.col < cols_ && c.row >= 0 && c.row < rows_; }
  /// The colour in c; None for an empty cell or one off the grid.
  BlockColor at(Cell c) const;
  /// Puts a colour (or None) into c; ignored off the grid.
  void set(Cell c, BlockColor color);

  bool operator==(const Grid&) const = default;

 private:
  int cols_, rows_;
  std::vector<BlockColor> cells_;  // row by row
};

/// The group that a tap on c collects: every cell joined to c through edge neighbours of its
/// colour (no diagonals), c included. Empty when c has no neighbour of its colour, so a
/// single counts 0 and a pair 2, as the combo does.
std::vector<Cell> groupAt(const Grid& grid, Cell c);

/// The colour that the block of held makes when released on the block of target; nothing when
/// they do not mix (the same cell, an empty or off-grid cell, or no mix of their colours).
std::optional<BlockColor> mixAt(const Grid& grid, Cell held, Cell target);

/// Where one block lands in a collapse.
struct Fall {
  Cell from, to;
  bool operator==(const Fall&) const = default;
};

/// What a collapse does: every block falls to the bottom of its column, keeping its order, and
/// the emptied cells gather at the tops of the columns.
struct Collapse {
  std::vector<Fall> falls;    ///< every block, those that stay put too; column by column, top to bottom
  std::vector<Cell> emptied;  ///< the cells left empty; column by column, top to bottom
};

/// The collapse of a grid with holes in it.
Collapse collapse(const Grid& grid);
/// The grid once the collapse has happened.
Grid collapsed(const Grid& grid, const Collapse& c);

/// True while a move can change the board: a group of three or more, or two neighbouring
/// primaries of different colours that a drag mixes.
bool anyMoveLeft(const Grid& grid);

}  // namespace dolve
