#include "engine/sdl/layout.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace engine::sdl {

PixelSize defaultWindowSize(Size content, float scale, PixelSize usable) {
  if (content.width <= 0 || content.height <= 0) content = {designWidth, designHeight};
  if (scale > 0)
    return {std::max(1, static_cast<int>(std::lround(content.width * scale))),
            std::max(1, static_cast<int>(std::lround(content.height * scale)))};
  if (usable.width <= 0 || usable.height <= 0) usable = {static_cast<int>(designWidth), static_cast<int>(designHeight)};
  double aspect = static_cast<double>(content.width) / content.height;
  double h = 0.85 * usable.height;
  double w = h * aspect;
  if (w > 0.95 * usable.width) w = 0.95 * usable.width, h = w / aspect;
  // Snap to a whole multiple of the shape's smallest ratio (2:3 for the design area), so the
  // window has exactly the content's shape and nothing is cut off by rounding.
  int cw = static_cast<int>(std::lround(content.width)), ch = static_cast<int>(std::lround(content.height));
  int g = std::gcd(cw, ch);
  if (g > 0 && ch / g <= 64 && h >= ch / g) {
    int k = static_cast<int>(std::floor(h / (ch / g)));
    return {k * (cw / g), k * (ch / g)};
  }
  return {std::max(1, static_cast<int>(std::floor(w))), std::max(1, static_cast<int>(std::floor(h)))};
}

}  // namespace engine::sdl
