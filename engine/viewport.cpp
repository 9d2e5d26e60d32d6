#include "engine/viewport.h"

#include <algorithm>
#include <cmath>

namespace engine {

Size visibleContent(PixelSize target) {
  if (target.width <= 0 || target.height <= 0) return {designWidth, designHeight};
  float pw = static_cast<float>(target.width), ph = static_cast<float>(target.height);
  float scale = std::max(pw / designWidth, ph / designHeight);
  // Whole units keep the game's layout arithmetic tidy; a fraction of a unit is never visible.
  return {std::min(designWidth, std::round(pw / scale)), std::min(designHeight, std::round(ph / scale))};
}

Size screenContent(PixelSize target) {
  if (target.width <= 0 || target.height <= 0) return {designWidth, designHeight};
  if (static_cast<float>(target.width) > widestFilledScreen * static_cast<float>(target.height))
    return {designWidth, designHeight};
  return visibleContent(target);
}

Viewport fitContent(Size content, PixelSize target) {
  Viewport v;
  v.content = content;
  if (content.width <= 0 || content.height <= 0 || target.width <= 0 || target.height <= 0) return v;
  float pw = static_cast<float>(target.width), ph = static_cast<float>(target.height);
  v.scale = std::min(pw / content.width, ph / content.height);
  // Whole-pixel offsets keep the bars crisp; rounding (not flooring) avoids -1 from float noise.
  v.offsetX = std::max(0.0f, std::round((pw - content.width * v.scale) / 2));
  v.offsetY = std::max(0.0f, std::round((ph - content.height * v.scale) / 2));
  return v;
}

}  // namespace engine
