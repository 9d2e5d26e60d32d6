#include "app/widgets.h"

namespace dolve {

engine::Button& standardButton(engine::Engine& engine, const Globals& g, engine::Group& parent,
                               const std::string& label, const std::string& normalImage,
                               const std::string& pressedImage,
                               std::function<void(const engine::TouchEvent&)> onEvent) {
  engine::ButtonDef def;
  def.normalImage = normalImage;
  def.pressedImage = pressedImage;
  def.width = g.buttonW;
  def.height = g.buttonH;
  def.label = label;
  def.labelStyle = {g.buttonFontFace, g.buttonFontSize, 0, engine::TextStyle::Align::Center};
  def.labelColor = g.buttonFontColor;
  def.labelPressedColor = g.buttonOverColor;
  def.onEvent = std::move(onEvent);
  return engine::Button::add(parent, engine, std::move(def));
}

}  // namespace dolve
