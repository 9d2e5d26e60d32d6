#include "board/layout.h"

#include <algorithm>

namespace dolve {

GameLayout GameLayout::of(float w, float h, float spacing, int cols, int rows) {
  GameLayout l;
  l.w = w, l.h = h, l.spacing = spacing;
  l.board = {(w - static_cast<float>(cols - 1) * spacing) / 2, (h - static_cast<float>(rows - 1) * spacing) / 2 - 20};
  // On a short screen (a 3:4 tablet) the top row would reach into the HUD's numbers, whose
  // line ends 94 units down; it stands just below them instead (a block is 0.66 spacings wide).
  l.board.y = std::max(l.board.y, 94 + 0.34f * spacing);
  l.boardPausedX = -w;
  l.boardCentre = {l.board.x + static_cast<float>(cols - 1) * spacing / 2,
                   l.board.y + static_cast<float>(rows - 1) * spacing / 2};
  l.barAtCreate = h + 100, l.barInPlay = h - 60, l.barOut = h + 100;
  l.pauseX = w - 50;
  l.paletteOut = h + 100, l.paletteInView = h - 70;
  // The hint's two lines stand above the board's top row (its blocks are 0.66 spacings tall),
  // higher on a short screen where the board comes up under the HUD.
  l.hintInView = std::min(l.hintInView, l.board.y - 0.33f * spacing - l.hintLeaveY - 20);
  l.swatchStep = w * 0.85f / 6;
  l.paintBackground = {w / 2, h / 2 - 100};
  l.pauseMenuOut = w + 20, l.pauseMenuIn = 0;
  // Three buttons 100 apart, the column's centre 30 below the middle of the screen.
  l.pauseMenuTop = h / 2 + 30 - l.pauseMenuStep;
  l.scoreGain = {w - 45, 140};
  l.extendGain = {90, h - 100};
  l.paintGain = {240, h - 100};
  return l;
}

float GameLayout::swatchX(int i) const { return w / 2 + (static_cast<float>(i) - 2.5f) * swatchStep; }

Point GameLayout::pauseMenuButton(int i) const { return {w / 2, pauseMenuTop + pauseMenuStep * static_cast<float>(i)}; }

Point GameLayout::cell(int col, int row) const {
  return {board.x + static_cast<float>(col) * spacing, board.y + static_cast<float>(row) * spacing};
}

}  // namespace dolve
