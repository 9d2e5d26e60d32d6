/*
 * Draws the two power-up buttons with their stock counts, and the colour palette with its two hint
 * lines, into the groups it is handed. The constructor creates the objects once, and layOut places
 * and scales them inside their groups. Opening and closing the palette slides the groups
 * themselves, so the two kinds of movement do not disturb each other. Objects are held through
 * refs that are tested before use, so one that has gone is skipped.
 */
#include "scenes/power_up_bar.h"

#include <algorithm>

#include "app/widgets.h"
#include "engine/engine.h"

namespace dolve {

namespace {
// The palette, left to right.
const char* const paletteColors[] = {"red", "orange", "yellow", "green", "blue", "purple"};
}  // namespace

PowerUpBar::PowerUpBar(engine::Engine& engine, const Globals& g, const GameLayout& layout, PaintLayers layers)
    : engine_(engine), layout_(layout), layers_(layers) {
  engine::TextStyle countStyle{g.theme.countFont, 26, 0, engine::TextStyle::Align::Center};
  // The count sits on the badge drawn at the right of each power-up picture.
  auto addPowerUp = [&](const std::string& file, float x, int stock, PowerUpButton& out) {
    engine::Sprite& button = layers_.bottomGroup.addSprite(file, 135, 72, 2);
    button.x = x;
    engine::Text& count = layers_.bottomGroup.addText(std::to_string(stock), countStyle);
    // The count is a sibling of the button in the group, not its child, so its position has to
    // include the button's x.
    count.setPosition(x + layout_.countOffset, 0);
    out.button = engine::Ref<engine::Sprite>(button);
    out.count = engine::Ref<engine::Text>(count);
    // An empty stock starts with the same frame that showAvailable sets for false.
    if (stock <= 0) button.setFrame(2);
    unpressWhenTouchEnds(engine, button);
  };
  addPowerUp("powerup_extend.png", layout_.extendX, g.totalExtend, extend);
  addPowerUp("powerup_paint.png", layout_.paintX, g.totalPaint, paint);

  swatchMaxScale_ = engine.platform() == engine::Platform::iOS ? 1.1f : 1.0f;
  for (int i = 0; i < 6; ++i) {
    engine::Sprite& swatch = layers_.paintGroup.addSprite(std::string("paint_") + paletteColors[i] + ".png", 74, 74, 2);
    auto data = std::make_unique<Swatch>();
    // The name that picks the picture, such as paint_red.png for red, is also what showSelected
    // compares.
    data->colorname = paletteColors[i];
    swatch.setData(std::move(data));
    // The index in this list is the swatch's column in layOut, so the order of adding matters.
    swatches.emplace_back(swatch);
  }
  hints_.emplace_back(layers_.paintTopGroup.addText("Select a color, then paint a block",
                                                    {g.theme.copyFontFace, 28, 0, engine::TextStyle::Align::Center},
                                                    g.theme.copyFontColor));
  // How to leave: any touch off the palette and the board's blocks, or Escape on a desktop (a
  // phone's page is played by touch, with no key to press).
  const char* leave = engine.platform() == engine::Platform::Other && engine.keyboard()
                          ? "Tap outside the board or press Esc to cancel"
                          : "Tap outside the board to cancel";
  hints_.emplace_back(layers_.paintTopGroup.addText(
      leave, {g.theme.copyFontFace, 22, 0, engine::TextStyle::Align::Center}, g.theme.copyFontColor));
  layOut();
}

// With a step of 60 the scale is 60 / 74, about 0.81; with a step of 80 it is 1.08 on iOS and
// stays at 1 elsewhere.
void PowerUpBar::layOut() {
  // On a narrow screen the colours shrink to their step, so that no two touch areas overlap.
  float scale = std::min(swatchMaxScale_, layout_.swatchStep / 74);
  for (std::size_t i = 0; i < swatches.size(); ++i) {
    if (engine::Sprite* swatch = swatches[i].get()) {
      swatch->setPosition(layout_.swatchX(static_cast<int>(i)), 0);
      swatch->setScale(scale);
    }
  }
  // Both lines fit across a narrow screen.
  float room = layout_.w - 24;
  // One height per hint, in the order the constructor adds them; another hint needs another entry
  // here.
  float lineY[] = {0, layout_.hintLeaveY};
  for (std::size_t i = 0; i < hints_.size(); ++i) {
    engine::Text* t = hints_[i].get();
    if (!t) continue;
    t->setPosition(layout_.w / 2, lineY[i]);
    t->setScale(t->size().width > room ? room / t->size().width : 1);
  }
}

void PowerUpBar::showCount(PowerUp p, int count) {
  if (auto* text = of(p).count.get()) text->setText(std::to_string(count));
}

void PowerUpBar::showAvailable(PowerUp p, bool available) {
  if (auto* button = of(p).button.get()) button->setFrame(available ? 1 : 2);
}

// Only the heights change: the nullopt leaves each group's x alone.
void PowerUpBar::openPalette() {
  slideTo(engine_, layers_.paintGroup, std::nullopt, layout_.paletteInView);
  slideTo(engine_, layers_.paintTopGroup, std::nullopt, layout_.hintInView);
  slideTo(engine_, layers_.topGroup, std::nullopt, layout_.topInPaint);
  slideTo(engine_, layers_.bottomGroup, std::nullopt, layout_.barOut);
  layers_.paintBackground.visible = true;
}

void PowerUpBar::closePalette() {
  slideTo(engine_, layers_.paintGroup, std::nullopt, layout_.paletteOut);
  slideTo(engine_, layers_.bottomGroup, std::nullopt, layout_.barInPlay);
  slideTo(engine_, layers_.paintTopGroup, std::nullopt, layout_.hintOut);
  slideTo(engine_, layers_.topGroup, std::nullopt, layout_.topInPlay);
  // Clears the highlight, so the palette does not reopen with the previous colour marked.
  showSelected(std::nullopt);
}

void PowerUpBar::showSelected(const std::optional<std::string>& colorname) {
  for (auto& ref : swatches) {
    engine::Sprite* swatch = ref.get();
    if (!swatch) continue;
    const Swatch* data = swatch->data<Swatch>();
    // With no colour given, every swatch still present returns to frame 1.
    swatch->setFrame(colorname && data && data->colorname == *colorname ? 2 : 1);
  }
}

}  // namespace dolve
