#pragma once
/// The game's standard controls, styled by the theme constants.

#include <functional>
#include <optional>
#include <string>

#include "app/globals.h"
#include "engine/button.h"

namespace dolve {

/// A standard button (buttonW x buttonH, label in the button font, lighter while pressed).
/// onEvent hears Began on press and Ended on release over the button.
engine::Button& standardButton(engine::Engine& engine, const Globals& g, engine::Group& parent,
                               const std::string& label, const std::string& normalImage,
                               const std::string& pressedImage, std::function<void(const engine::TouchEvent&)> onEvent);

/// Places a text by the middle of its top edge (a text is positioned by its centre).
void placeTop(engine::Text& text, float x, float top);

/// The press look of an image control: grey 0.8 while the finger is down on it, white again
/// when the touch ends.
void showPressed(engine::DisplayObject& control, bool pressed);

/// Slides a layer to x and/or y the way every screen does: 500 ms with exponential ease-out.
void slideTo(engine::Engine& engine, engine::DisplayObject& layer, std::optional<float> x, std::optional<float> y);

}  // namespace dolve
