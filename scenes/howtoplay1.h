#pragma once
/// The tutorial's first screen ("howtoplay1"): tapping a group of three. The red blocks clear
/// first, then the green ones, which the clearing of the reds has brought together.

#include "scenes/tutorial.h"

namespace dolve {

class HowToPlay1 : public TutorialScreen {
 public:
  HowToPlay1(engine::Engine& engine, Globals& globals);
  /// True once the red blocks have been cleared.
  bool redsCleared() const { return redsCleared_; }

 private:
  void build() override;
  void blockTouched(engine::DisplayObject& block, const engine::TouchEvent& e) override;

  bool redsCleared_ = false;
};

}  // namespace dolve
