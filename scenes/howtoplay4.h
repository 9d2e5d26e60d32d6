#pragma once
/// The tutorial's last screen ("howtoplay4"): the tutorial counts as complete as soon as it is
/// built; LET'S PLAY goes to the menu, TELL ME AGAIN back to the first screen.

#include "scenes/tutorial.h"

namespace dolve {

class HowToPlay4 : public TutorialScreen {
 public:
  HowToPlay4(engine::Engine& engine, Globals& globals);

 private:
  void build() override;
};

}  // namespace dolve
