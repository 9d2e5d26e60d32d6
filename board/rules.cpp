/*
 * Both rules are pure functions: mixing looks a pair up in a fixed table, points follow from the
 * group's size.
 */
#include "board/rules.h"

#include <array>

namespace dolve {

std::optional<BlockColor> mixResult(BlockColor held, BlockColor target) {
  struct Mix {
    BlockColor a, b, result;
  };
  static const std::array<Mix, 3> mixes = {{
      {BlockColor::Red, BlockColor::Blue, BlockColor::Purple},
      {BlockColor::Red, BlockColor::Yellow, BlockColor::Orange},
      {BlockColor::Yellow, BlockColor::Blue, BlockColor::Green},
  }};
  // Either colour may be the held one, so each pair stands once.
  for (const Mix& m : mixes)
    if ((held == m.a && target == m.b) || (held == m.b && target == m.a)) return m.result;
  return std::nullopt;
}

// Five blocks give 5 + 2 = 7.
int pointsFor(int n) { return n <= 3 ? n : n + (n - 3); }

}  // namespace dolve
