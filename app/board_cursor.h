#pragma once
/// The keyboard's cursor over a board of cells (the game's board, a tutorial's). The arrows
/// move it from cell to cell; Enter or Space is a touch at the centre of its cell; Shift with
/// an arrow is a finger that presses the block of its cell, carries it one cell that way over
/// one frame and lets go there, so the board judges it as it judges any drag. Every press
/// reaches the board as touches through the engine's routing: the board's rules know nothing
/// of keys. The cursor appears at the first arrow and hides at the next touch of a finger.

#include "app/point.h"

#include "engine/display.h"
#include "engine/keys.h"
#include "engine/scene.h"

namespace dolve {

class BoardCursor {
 public:
  /// The board's cells lie in layer, cell (col, row) centred at (col, row) x spacing; the
  /// cursor is drawn in drawIn (above the board), made when the cursor is first shown.
  BoardCursor(engine::Scene& scene, engine::Group& layer, engine::Group& drawIn, int cols, int rows, float spacing);

  /// Arrows, Shift+arrows, Enter and Space; true when the press was used. Enter and Space are
  /// used only while the cursor is shown.
  bool key(const engine::KeyEvent& e);
  /// True while the cursor is drawn.
  bool shown() const { return frame_.get() != nullptr; }
  /// Takes the cursor away; it comes back in the same cell at the next arrow.
  void hide();
  int col() const { return col_; }
  int row() const { return row_; }
  /// The cells are now spacing apart (the screen was laid out again).
  void setSpacing(float spacing);
  /// Where the centre of a cell stands on the screen now.
  Point cellOnScreen(int col, int row) const;

 private:
  void show();
  void place();
  void drag(int dc, int dr);
  /// After a drag of its own, once the cursor's column is at rest: a cell the fall left empty
  /// (a board that is not refilled) hands the cursor to the topmost block below it.
  void settleDown();

  engine::Scene& scene_;
  engine::Ref<engine::Group> layer_;
  engine::Ref<engine::Group> drawIn_;
  int cols_, rows_;
  float spacing_;
  int col_, row_;
  engine::Ref<engine::Group> frame_;
  engine::FrameId follow_;
  bool touching_ = false;  // a touch of the cursor's own is under way
  bool settling_ = false;  // its drag was let go: the column may still fall
  int settleFrames_ = 0;
};

}  // namespace dolve
