#pragma once
/// The settings screen ("settings"): sound and vibration switched on and off (each switch is
/// its ON or OFF text), the store page for rating, the tutorial again, and the way back to
/// the menu. A standard screen. With shared leaderboards (the game's server) it also shows the
/// name other players see, which a tap changes, and the transfer codes that take the account
/// to another device.

#include <utility>
#include <vector>

#include "app/standard_screen.h"
#include "engine/text_entry.h"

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
  void changeName();
  // Shows the name, cut to the screen.
  void showName(const std::string& name);
  void showTransferCode();
  void enterTransferCode();
  engine::TextEntryDef entry(const std::string& title) const;

  engine::Text* sound_ = nullptr;
  engine::Text* vibration_ = nullptr;
  engine::Text* name_ = nullptr;
  /// The items of the two columns (a quarter of the width in from either side), each with -1
  /// on the left and 1 on the right: the screen keeps them centred, and a resize spreads them.
  std::vector<std::pair<engine::Text*, float>> columns_;
};

}  // namespace dolve
