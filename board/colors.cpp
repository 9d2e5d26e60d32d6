/*
 * Translates between block colours, their names and their pictures by linear search through two
 * fixed tables. Each table is a function-local static, built on first use and kept until the
 * program ends, so references into it stay valid.
 */
#include "board/colors.h"

namespace dolve {

const std::array<ColorPair, 6>& colorTable() {
  static const std::array<ColorPair, 6> table = {{
      {"red", "block_red.png"},
      {"blue", "block_blue.png"},
      {"yellow", "block_yellow.png"},
      {"green", "block_green.png"},
      {"orange", "block_orange.png"},
      {"purple", "block_purple.png"},
  }};
  return table;
}

namespace {
struct Named {
  BlockColor color;
  std::string name;
};
const std::array<Named, 7>& names() {
  static const std::array<Named, 7> table = {{
      {BlockColor::None, ""},
      {BlockColor::Red, "red"},
      {BlockColor::Blue, "blue"},
      {BlockColor::Yellow, "yellow"},
      {BlockColor::Green, "green"},
      {BlockColor::Orange, "orange"},
      {BlockColor::Purple, "purple"},
  }};
  return table;
}
}  // namespace

const std::string& colorName(BlockColor color) {
  for (const Named& n : names())
    if (n.color == color) return n.name;
  // The first entry belongs to None and must stay first: a value that matches no entry gets None's
  // name.
  return names()[0].name;
}

BlockColor colorOfName(const std::string& colorname) {
  for (const Named& n : names())
    if (n.name == colorname) return n.color;
  return BlockColor::None;
}

ColorPair colorNamed(const std::string& colorname) {
  for (auto& pair : colorTable())
    if (pair.colorname == colorname) return pair;
  // Returned by value, since an unknown name has no table entry to refer to.
  return {};
}

}  // namespace dolve
