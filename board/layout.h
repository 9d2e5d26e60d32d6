#pragma once
/// Where everything of a game screen stands, computed once from the visible content size:
/// the layers' places in play, in paint mode, while paused and out of view; the controls of
/// the bottom bar; the palette; the pause menu; the floating gain labels. The screen builds
/// from it, the round slides by it and the tests touch by it.

#include "app/point.h"

namespace dolve {

struct GameLayout {
  /// The layout of a screen w by h units whose board has cols x rows cells spacing apart.
  static GameLayout of(float w, float h, float spacing, int cols, int rows);

  float w = 640, h = 960;

  // The board layer: the grid centred across, standing 20 units above the middle; off to the
  // left while paused.
  Point board;
  float boardPausedX = 0;
  Point boardCentre;  ///< the middle of the grid on screen

  // The HUD's layer (topGroup), by y.
  float topAtCreate = -200, topInPlay = 0, topInPaint = -100;
  // The bottom bar's layer, by y, and the controls in it, by x (all centred at y 0 in it).
  float barAtCreate = 0, barInPlay = 0, barOut = 0;
  float extendX = 75, paintX = 225, pauseX = 0;
  float countOffset = 24.5f;  ///< a stock count from its button's centre, on the badge
  // The palette's layer, by y, and the hint's layer above the board.
  float paletteOut = 0, paletteInView = 0;
  float hintAtCreate = -60, hintInView = 60, hintOut = -100;
  float hintLeaveY = 36;  ///< the second hint line (how to leave paint mode) under the first
  float swatchStep = 0;   ///< between the centres of neighbouring palette colours
  /// The touch catcher of paint mode: a screen-sized rectangle that leaves the palette's strip.
  Point paintBackground;
  // The pause menu's layer, by x, and its buttons' centres inside it.
  float pauseMenuOut = 0, pauseMenuIn = 0;
  float pauseMenuTop = 0, pauseMenuStep = 100;

  // Where floating gains start.
  Point budgetGain{45, 140}, scoreGain, extendGain, paintGain;

  /// The centre of palette colour i (from 0, left to right) inside its layer.
  float swatchX(int i) const;
  /// The centre of pause menu button i (RESUME, RESTART, QUIT from 0) inside its layer.
  Point pauseMenuButton(int i) const;

  // On screen, while the layers are where they rest.
  /// The centre of a bottom bar control in play.
  Point extendButton() const { return {extendX, barInPlay}; }
  Point paintButton() const { return {paintX, barInPlay}; }
  Point pauseButton() const { return {pauseX, barInPlay}; }
  /// Palette colour i once the palette is in view.
  Point swatch(int i) const { return {swatchX(i), paletteInView}; }
  /// Pause menu button i once the menu is in.
  Point pauseMenu(int i) const { return pauseMenuButton(i); }
  /// The centre of cell (col, row) while the board rests.
  Point cell(int col, int row) const;

  float spacing = 96;
};

}  // namespace dolve
