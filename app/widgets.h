#pragma once
/// The game's standard controls, styled by the theme constants.

#include <functional>
#include <optional>
#include <string>

#include "app/globals.h"
#include "engine/button.h"
#include "engine/scene.h"

namespace dolve {

/// A standard button (buttonW x buttonH, label in the button font, lighter while pressed).
/// onEvent hears Began on press and Ended on release over the button.
engine::Button& standardButton(engine::Engine& engine, const Globals& g, engine::Group& parent,
                               const std::string& label, const std::string& normalImage,
                               const std::string& pressedImage, std::function<void(const engine::TouchEvent&)> onEvent);

/// A standard button's handler: the click on press, act on release over the button.
std::function<void(const engine::TouchEvent&)> clickThenAct(engine::Engine& engine, const Globals& g,
                                                            std::function<void()> act);

/// Places a text by the middle of its top edge (a text is positioned by its centre).
void placeTop(engine::Text& text, float x, float top);

/// The press look of an image control: grey 0.8 while the finger is down on it, white again
/// when the touch ends.
void showPressed(engine::DisplayObject& control, bool pressed);
/// Makes a control's press look end with its touch wherever the touch ends (off the control,
/// off the screen, or taken away): its own handler only hears the end over it.
void unpressWhenTouchEnds(engine::Engine& engine, engine::DisplayObject& control);

/// Slides a layer to x and/or y the way every screen does: 500 ms with exponential ease-out.
void slideTo(engine::Engine& engine, engine::DisplayObject& layer, std::optional<float> x, std::optional<float> y);

/// From a screen's first slide-out to the next scene: the slide has finished.
inline constexpr double leaveDelayMs = 510;

/// A screen's way out, taken once: the slide-out now, the next scene leaveDelayMs later. Every
/// later leave is ignored, and so is every control asking through pressThenRelease.
class Leaving {
 public:
  /// slideOut moves the screen's layers out of view.
  Leaving(engine::Scene& scene, std::function<void()> slideOut) : scene_(scene), slideOut_(std::move(slideOut)) {}
  /// True from the first slide-out on.
  bool leaving() const { return leaving_; }
  /// Slides out, leaving the next scene to whoever asked; false once leaving.
  bool slideOut();
  /// Slides out and runs then once the slide-out has finished.
  void leave(std::function<void()> then);
  /// Slides out and opens scene once the slide-out has finished. A scene that does not exist
  /// is refused (the engine says so) and the screen stays: leaving to nowhere would strand the
  /// player on an empty screen.
  void leaveTo(const std::string& scene);
  /// A standard button's handler: the click on press, act on release over the button; nothing
  /// at all once leaving.
  std::function<void(const engine::TouchEvent&)> pressThenRelease(const Globals& g, std::function<void()> act) const;
  /// The same for a control without a button's own press look (an icon, a text): look(true)
  /// and the click on press, look(false) when the touch ends or is taken away, act when it
  /// ends over the control; nothing at all once leaving.
  std::function<void(const engine::TouchEvent&)> pressThenRelease(const Globals& g,
                                                                  std::function<void(bool pressed)> look,
                                                                  std::function<void()> act) const;
  /// Escape, the desktop's back gesture, leaves to scene with the click, as the screen's own
  /// way back does; once leaving it is still taken, so that nothing under the screen hears it.
  void backKeyLeavesTo(const Globals& g, std::string scene);

 private:
  engine::Scene& scene_;
  std::function<void()> slideOut_;
  bool leaving_ = false;
};

}  // namespace dolve
