#pragma once
/// The six block colours, their names and pictures, and their order in the random draw. The
/// board's rules work on BlockColor; a colour is named only where it is shown, dumped or kept.

#include <array>
#include <cstdint>
#include <string>

namespace dolve {

/// A block's colour: the three primaries, the three mixes, or None for an empty cell.
enum class BlockColor : std::uint8_t { None, Red, Blue, Yellow, Green, Orange, Purple };

/// The colour's name ("red"); empty for None.
const std::string& colorName(BlockColor color);
/// The colour of a name; None for an empty or unknown one.
BlockColor colorOfName(const std::string& colorname);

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
