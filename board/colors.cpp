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

ColorPair colorNamed(const std::string& colorname) {
  for (auto& pair : colorTable())
    if (pair.colorname == colorname) return pair;
  return {};
}

}  // namespace dolve
