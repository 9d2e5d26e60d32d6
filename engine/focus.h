#pragma once
/// The keyboard's focus ring: a frame drawn around one control on screen, moved with Tab and
/// the arrows, and pressed with Enter, for a player without a mouse or a finger. It hears only
/// the presses that no key handler used, so a screen that gives the arrows a meaning of its own
/// (the board's cursor) keeps them.
///
/// The controls are the objects marked focusable that a touch at their centre would reach now:
/// visible, inside the visible content area and, while a modal overlay is up, inside it. They
/// are taken in reading order, top to bottom, then left to right. Enter is a touch at the
/// control's centre, began and ended at once, through the same routing as a finger's, so a
/// control cannot tell a key from a tap. The ring appears at the first Tab or arrow and hides
/// at the next touch of a finger.

#include <vector>

#include "engine/display.h"
#include "engine/keys.h"
#include "engine/touch.h"

namespace engine {

class FocusRing {
 public:
  FocusRing(Stage& stage, Touches& touches, float areaW, float areaH);

  /// A press that no handler used: Tab, Shift+Tab and the arrows move the ring, Enter presses
  /// the control in it. True when the press was used.
  bool key(const KeyEvent& e);
  /// Takes the ring away (a finger touched the screen, or the screen used a key of its own).
  void hide();
  /// True while the ring is drawn around a control.
  bool shown() const { return frame_.get() != nullptr && focused_.get() != nullptr; }
  /// The control in the ring; null while it is hidden.
  DisplayObject* focused() const { return shown() ? focused_.get() : nullptr; }
  /// Keeps the ring on its control as that moves, or takes it away once the control cannot be
  /// reached; the engine calls it once a frame.
  void follow();
  /// The controls the ring can reach now, in reading order.
  std::vector<DisplayObject*> controls() const;
  /// The visible content area changed.
  void setArea(float areaW, float areaH) { areaW_ = areaW, areaH_ = areaH; }

 private:
  void focus(DisplayObject& control);
  bool reachable(DisplayObject& o) const;

  Stage& stage_;
  Touches& touches_;
  float areaW_, areaH_;
  Ref<DisplayObject> focused_;
  Ref<Group> frame_;
};

/// A frame of four thin rectangles of colour c inside parent, to be sized by sizeFrame.
Group& addFrame(Group& parent, Color c);
/// Sizes a frame made by addFrame: its sides of the given thickness enclose w by h, centred on
/// the frame's origin.
void sizeFrame(Group& frame, float w, float h, float thickness);

/// A touch made by a key at (x, y) at clock time t: it begins and ends at once, as a quick tap
/// would. Nothing happens while a finger is down. True when the touch was made.
bool keyTap(Touches& touches, float x, float y, double t);

}  // namespace engine
