#pragma once
/// The game's drag gesture, shared by the game board and the tutorial. A finger presses the
/// block of one cell. Once it has moved more than `threshold` units from where it went down
/// along one axis (the horizontal test first, so a diagonal move is horizontal), the touch is a
/// drag locked to that axis, and the block follows the finger along it, at most one cell from
/// its own. Lifted, a dragged block targets the cell nearest its centre, halves rounded up; a
/// touch that never became a drag is a tap.
///
/// Finger positions are in screen units; block positions are in the units of the layer that
/// holds the blocks, where cell (c, r) is centred at (c x spacing, r x spacing). The gesture
/// knows nothing of the board's size: the caller decides what an off-grid target means.
///
/// Use: press() on the touch's began phase, moveTo() on each moved phase, step() once a frame
/// (writing the position it returns to the block), target() and reset() when the finger is
/// lifted; reset() alone when the touch is taken away.

#include <optional>
#include <string>

#include "app/point.h"
#include "board/grid.h"

namespace dolve {

class DragGesture {
 public:
  enum class Axis { None, Horizontal, Vertical };

  /// spacing: the distance between neighbouring cells; threshold: how far the finger must
  /// move along one axis, in units, before the touch is a drag (exactly threshold is not yet).
  explicit DragGesture(float spacing, float threshold = 20) : spacing_(spacing), threshold_(threshold) {}

  /// A finger went down at (x, y) on the block of cell home.
  void press(Cell home, float x, float y);
  /// The finger is now at (x, y).
  void moveTo(float x, float y);
  /// The per-frame step: recognises the drag, then returns where the block stands; nothing
  /// while no block is pressed or the touch is not (yet) a drag, when the block is left alone.
  std::optional<Point> step();
  /// Forgets the touch.
  void reset() { *this = DragGesture(spacing_, threshold_); }

  /// A block is pressed.
  bool pressed() const { return pressed_; }
  /// The touch has become a drag.
  bool dragging() const { return axis_ != Axis::None; }
  Axis axis() const { return axis_; }
  /// "horz", "vert", or empty before a drag.
  std::string direction() const;
  /// The pressed block's cell.
  Cell home() const { return home_; }
  /// Where the block stands in its own cell.
  Point homePosition() const;
  /// The cell a dragged block targets from where it stands now; its own cell before a drag.
  Cell target() const;

 private:
  float spacing_, threshold_;
  bool pressed_ = false;
  Axis axis_ = Axis::None;
  Cell home_;
  float xStart_ = 0, yStart_ = 0, x_ = 0, y_ = 0;
  Point at_;
};

}  // namespace dolve
