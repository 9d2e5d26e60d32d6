#pragma once
/// The tutorial's second screen ("howtoplay2"): mixing. Four steps: drag red onto blue, tap
/// the purples, drag blue and yellow together, tap the greens. A block is dragged with the
/// game's own gesture; whatever the current step does not ask for puts the block back.

#include <memory>

#include "scenes/tutorial.h"

namespace dolve {

class HowToPlay2 : public TutorialScreen {
 public:
  HowToPlay2(engine::Engine& engine, Globals& globals);

  /// The current step, from 1 to 4.
  int step() const { return step_; }
  /// The block the current touch picked up; null when none is.
  engine::DisplayObject* selectedBlock() const { return selected_.get(); }
  /// The current touch has moved more than 20 units along one axis.
  bool dragging() const { return axis_ != 0; }

 private:
  void build() override;
  void slidIn() override;

  void blockTouched(engine::DisplayObject& block, const engine::TouchEvent& e) override;
  void touchListener(const engine::TouchEvent& e);
  void frame();
  /// Judges the end of a touch that picked up a block; false when the step does not take it.
  bool judge(engine::DisplayObject& held);
  void regrow();

  int step_ = 1;
  engine::Ref<engine::DisplayObject> selected_;
  float xStart_ = 0, yStart_ = 0, x_ = 0, y_ = 0;  // the touch, screen units
  int axis_ = 0;                                   // 0 none, 1 horizontal, 2 vertical: locked once set
};

}  // namespace dolve
