#pragma once
/// The tutorial's second screen ("howtoplay2"): mixing. Four steps: drag red onto blue, tap
/// the purples, drag blue and yellow together, tap the greens. A block is dragged with the
/// game's own gesture; whatever the current step does not ask for puts the block back.

#include <memory>

#include "board/drag.h"
#include "scenes/tutorial.h"

namespace dolve {

class HowToPlay2 : public TutorialScreen {
 public:
  HowToPlay2(engine::Engine& engine, Globals& globals);

  /// The current step, from 1 to 4.
  int step() const { return step_; }
  /// The block the current touch picked up; null when none is.
  engine::DisplayObject* selectedBlock() const { return selected_.get(); }
  /// The game's drag gesture, following the current touch.
  const DragGesture& gesture() const { return gesture_; }

 private:
  void build() override;
  void slidIn() override;
  /// The touch was taken away with the resize; the next one measures the new cells.
  void laidOut(engine::Size) override { gesture_ = DragGesture(g_.spacing); }

  void blockTouched(engine::DisplayObject& block, const engine::TouchEvent& e) override;
  void touchListener(const engine::TouchEvent& e);
  void frame();
  /// Judges the end of a touch that picked up a block; false when the step does not take it.
  bool judge(engine::DisplayObject& held);
  void regrow();

  int step_ = 1;
  engine::Ref<engine::DisplayObject> selected_;
  DragGesture gesture_;
};

}  // namespace dolve
