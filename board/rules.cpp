#include "board/rules.h"

#include <array>

namespace dolve {

std::optional<std::string> mixResult(const std::string& held, const std::string& target) {
  struct Mix {
    const char* a;
    const char* b;
    const char* result;
  };
  static const std::array<Mix, 3> mixes = {{
      {"red", "blue", "purple"},
      {"red", "yellow", "orange"},
      {"yellow", "blue", "green"},
  }};
  for (const Mix& m : mixes)
    if ((held == m.a && target == m.b) || (held == m.b && target == m.a)) return std::string(m.result);
  return std::nullopt;
}

int pointsFor(int n) { return n <= 3 ? n : n + (n - 3); }

}  // namespace dolve
