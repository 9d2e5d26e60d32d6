#pragma once
/// The game screen's power-ups as the player sees them: the extend and paint buttons with
/// their stock counts in the bottom bar, the palette of six colours with its hint line, and
/// the slides of paint mode. It shows what the round tells it and decides nothing.

#include "app/globals.h"
#include "board/layout.h"
#include "board/power_up_view.h"
#include "engine/display.h"

namespace dolve {

/// The layers of the game screen that paint mode slides.
struct PaintLayers {
  engine::Group& topGroup;
  engine::Group& bottomGroup;
  engine::Group& paintGroup;
  engine::Group& paintTopGroup;
  engine::Rect& paintBackground;
};

/// A power-up button of the bottom bar with its stock count.
struct PowerUpButton {
  engine::Ref<engine::Sprite> button;
  engine::Ref<engine::Text> count;
};

class PowerUpBar : public PowerUpView {
 public:
  /// Builds the two buttons into the bottom bar and the palette and hint into their layers,
  /// showing the stock of globals (a button with none left looks unavailable).
  PowerUpBar(engine::Engine& engine, const Globals& g, const GameLayout& layout, PaintLayers layers);

  void showCount(PowerUp p, int count) override;
  void showAvailable(PowerUp p, bool available) override;
  void openPalette() override;
  void closePalette() override;
  void showSelected(const std::optional<std::string>& colorname) override;
  /// Places the palette's colours and the hint lines across the screen as the layout has it now.
  void layOut();

  PowerUpButton extend, paint;
  /// The six palette colours, left to right.
  std::vector<engine::Ref<engine::Sprite>> swatches;

 private:
  PowerUpButton& of(PowerUp p) { return p == PowerUp::Paint ? paint : extend; }

  engine::Engine& engine_;
  const GameLayout& layout_;
  PaintLayers layers_;
  float swatchMaxScale_ = 1;
  std::vector<engine::Ref<engine::Text>> hints_;  ///< the hint's two lines
};

}  // namespace dolve
