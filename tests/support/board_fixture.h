#pragma once
/// Boards drawn as rows of letters, top row first: R red, Y yellow, B blue, G green,
/// O orange, P purple; "." for an empty cell when reading a board back.

#include <string>
#include <vector>

#include "board/board.h"
#include "engine/engine.h"
#include "scenes/dolve.h"
#include "tests/support/game_harness.h"
#include "tests/support/grid_fixture.h"

namespace testing_support {

/// Recolours every block of the board to the picture (seven rows of six letters).
inline void setBoard(dolve::GameScreen& screen, const std::vector<std::string>& rows) {
  auto& group = screen.board().blockGroup();
  for (auto& child : group.children()) {
    dolve::Block* b = dolve::Board::blockOf(*child);
    if (!b) continue;
    std::string name = colorOfLetter(rows.at(static_cast<std::size_t>(b->row)).at(static_cast<std::size_t>(b->col)));
    b->color = dolve::colorOfName(name);
    auto& image = dolve::Board::imageOf(*child);
    if (image.kind() == engine::DisplayObject::Kind::Image)
      static_cast<engine::Image&>(image).file = dolve::colorNamed(name).file;
  }
}

/// The board as rows of letters, from the blocks' fields; cells without a block read ".".
inline std::vector<std::string> boardRows(dolve::GameScreen& screen) {
  auto& g = screen.board();
  std::vector<std::string> rows(7, std::string(6, '.'));
  for (auto& child : g.blockGroup().children())
    if (dolve::Block* b = dolve::Board::blockOf(*child); b && b->row >= 0 && b->row < 7 && b->col >= 0 && b->col < 6)
      rows[static_cast<std::size_t>(b->row)][static_cast<std::size_t>(b->col)] =
          letterOfColor(dolve::colorName(b->color));
  return rows;
}

using Point = dolve::Point;

/// The screen point over the centre of cell (col, row) where the board layer stands now.
inline Point cellPoint(dolve::GameScreen& screen, const dolve::Globals& g, int col, int row) {
  auto& group = screen.board().blockGroup();
  return {group.x + static_cast<float>(col) * g.spacing, group.y + static_cast<float>(row) * g.spacing};
}

}  // namespace testing_support
