#pragma once
/// What the round shows of its power-ups. The game screen owns the bar, the palette and their
/// layers and implements this; the round only says what changed.

#include <optional>
#include <string>

#include "engine/display.h"

namespace dolve {

enum class PowerUp { Extend, Paint };

/// A palette colour's field, carried by its sprite.
struct Swatch : engine::UserData {
  std::string colorname;
  void describe(nlohmann::json& fields) const override { fields["colorname"] = colorname; }
};

class PowerUpView {
 public:
  virtual ~PowerUpView() = default;
  /// Writes a power-up's stock beside its button.
  virtual void showCount(PowerUp p, int count) = 0;
  /// Shows a button available (frame 1) or unavailable (frame 2).
  virtual void showAvailable(PowerUp p, bool available) = 0;
  /// Paint mode opens: the palette and its hint slide in, the HUD and the bar out, and the
  /// touch catcher behind everything is shown.
  virtual void openPalette() = 0;
  /// Paint mode closes: everything slides back and no palette colour is selected.
  virtual void closePalette() = 0;
  /// Shows one palette colour selected, or none.
  virtual void showSelected(const std::optional<std::string>& colorname) = 0;
};

}  // namespace dolve
