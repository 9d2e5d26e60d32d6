/*
 * Converts colours, rounds numbers and picks the block picture scale, all without state.
 */
#include "app/helpers.h"

#include <cmath>

namespace dolve {

engine::Color convertRGB(float red, float green, float blue, float alpha) {
  return {red / 255.0f, green / 255.0f, blue / 255.0f, alpha};
}

double mathRound(double value, std::optional<int> places) {
  if (places && *places > 0) {
    // With value 1.25 and places 1, m is 10 and floor(12.5 + 0.5) / 10 gives 1.3.
    double m = std::pow(10.0, *places);
    return std::floor(value * m + 0.5) / m;
  }
  return std::floor(value + 0.5);
}

float blockSize(engine::Platform platform, float pixelsPerUnit) {
  return platform == engine::Platform::iOS && pixelsPerUnit <= 1 ? 1.0f : 0.88f;
}

}  // namespace dolve
