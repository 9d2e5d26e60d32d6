#pragma once
/// A position in content units.

namespace dolve {

struct Point {
  float x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

}  // namespace dolve
