#pragma once
/// The settings screen ("settings"): sound and vibration switched on and off (each switch is
/// its ON or OFF text), the store page for rating, the tutorial again, and the way back to
/// the menu. A standard screen.

#include "app/standard_screen.h"

namespace dolve {

class Settings : public StandardScene {
 public:
  Settings(engine::Engine& engine, Globals& globals);

  /// The switches' texts.
  engine::Text& soundSwitch() const { return *sound_; }
  engine::Text& vibrationSwitch() const { return *vibration_; }

 private:
  void build() override;
  void switchSound();
  void switchVibration();
  void rate();

  engine::Text* sound_ = nullptr;
  engine::Text* vibration_ = nullptr;
};

}  // namespace dolve
