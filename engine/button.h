#pragma once
/// The button widget: a normal and a pressed picture with a label on top. It follows its own
/// touch: the pressed look while the finger is on it, its handler told of the press when the
/// touch begins and of the release when the finger is lifted over it. A cancelled touch takes
/// the pressed look away and releases nothing.

#include <functional>
#include <string>

#include "engine/display.h"

namespace engine {

class Engine;

struct ButtonDef {
  std::string normalImage, pressedImage;
  float width = 0, height = 0;
  std::string label;
  TextStyle labelStyle;
  Color labelColor{1, 1, 1, 1};
  Color labelPressedColor{1, 1, 1, 1};
  /// Hears the phase Began when pressed and Ended when released over the button.
  std::function<void(const TouchEvent&)> onEvent;
};

class Button : public Group {
 public:
  /// Makes a button inside parent.
  static Button& add(Group& parent, Engine& engine, ButtonDef def);

  Button(Stage& stage, ButtonDef def);
  bool pressed() const { return pressedLook_; }
  Text& label() const { return *label_; }

 private:
  void setPressedLook(bool on);
  bool over(float x, float y) const;

  ButtonDef def_;
  Image* normal_ = nullptr;
  Image* pressedImage_ = nullptr;
  Text* label_ = nullptr;
  bool tracking_ = false;
  bool pressedLook_ = false;
};

}  // namespace engine
