#pragma once
/// The six block colours, their pictures and their order in the random draw.

#include <array>
#include <string>

namespace dolve {

/// A colour name with the picture of its block.
struct ColorPair {
  std::string colorname;
  std::string file;
  bool operator==(const ColorPair&) const = default;
};

/// In the order of the random draw: 0 red, 1 blue, 2 yellow, 3 green, 4 orange, 5 purple.
const std::array<ColorPair, 6>& colorTable();

/// The pair of a colour name; an unknown name gives an empty pair.
ColorPair colorNamed(const std::string& colorname);

}  // namespace dolve
