#pragma once
/// The tutorial's third screen ("howtoplay3"): the two power-ups, presented; a touch anywhere
/// goes on.

#include "scenes/tutorial.h"

namespace dolve {

class HowToPlay3 : public TutorialScreen {
 public:
  HowToPlay3(engine::Engine& engine, Globals& globals);

 private:
  void build() override;
  void slidIn() override;
};

}  // namespace dolve
