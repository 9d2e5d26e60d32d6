#pragma once
/// Rounding with halves upwards, shared by the screens and the board's drag (which sees no
/// more of app/ than this and the point).

#include <cmath>
#include <optional>

namespace dolve {

/// Rounds halves upwards (towards positive infinity): with places > 0, to that many decimals;
/// otherwise to a whole number. mathRound(2.5) is 3, mathRound(-2.5) is -2.
inline double mathRound(double value, std::optional<int> places = std::nullopt) {
  if (places && *places > 0) {
    double m = std::pow(10.0, *places);
    return std::floor(value * m + 0.5) / m;
  }
  return std::floor(value + 0.5);
}

}  // namespace dolve
