#pragma once
/// A test scene of plain controls: a column of labelled squares, each handing its touches to a
/// handler, the way the results, achievement and menu screens wire up the shared functions of
/// globals. It also counts the touches that reach the scene's own background, so a test can
/// tell whether an overlay kept them away.

#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/scene.h"

namespace testing_support {

struct Control {
  std::string label;
  std::function<void(const engine::TouchEvent&)> onTouch;
  std::function<void(engine::DisplayObject&)> setUp = {};  ///< e.g. gives it a share text
};

class ControlsScene : public engine::Scene {
 public:
  ControlsScene(engine::Engine& engine, std::vector<Control> controls, int* backgroundTouches)
      : Scene(engine), controls_(std::move(controls)), backgroundTouches_(backgroundTouches) {}

  /// Where control i sits, for a tap.
  static float x() { return 320; }
  static float y(std::size_t i) { return 200 + 120 * static_cast<float>(i); }

  void create() override {
    engine::Rect& back = view().addRect(640, 960, {0.1f, 0.1f, 0.1f, 1});
    back.setPosition(320, 480);
    int* counter = backgroundTouches_;
    back.onTouch = [counter](const engine::TouchEvent&) {
      if (counter) ++*counter;
    };
    for (std::size_t i = 0; i < controls_.size(); ++i) {
      engine::Group& control = view().addGroup();
      control.setPosition(x(), y(i));
      control.addRect(200, 80, {0.3f, 0.3f, 0.3f, 1});
      control.addText(controls_[i].label, {"", 24, 0, engine::TextStyle::Align::Center});
      control.onTouch = controls_[i].onTouch;
      if (controls_[i].setUp) controls_[i].setUp(control);
    }
  }

 private:
  std::vector<Control> controls_;
  int* backgroundTouches_;
};

}  // namespace testing_support
