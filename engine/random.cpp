#include "engine/random.h"

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string_view>
#include <vector>

namespace engine {

int Random::uniform(int lo, int hi) {
  if (hi <= lo) return lo;
  // Rejection sampling: std::uniform_int_distribution differs between standard libraries.
  std::uint32_t range = static_cast<std::uint32_t>(hi - lo) + 1;
  std::uint32_t limit = UINT32_MAX - (UINT32_MAX % range + 1) % range;
  std::uint32_t v;
  do v = static_cast<std::uint32_t>(gen_());
  while (v > limit);
  return lo + static_cast<int>(v % range);
}

std::string Random::state() const {
  std::ostringstream out;
  out << gen_;
  return out.str();
}

bool Random::setState(const std::string& text) {
  // Only what state() writes: whole numbers one space apart, each a 32-bit word of the state
  // (libstdc++ adds the place in them, below the state's size), not every word zero (a state
  // that gives nothing but zeros), written as state() writes them.
  std::vector<std::uint64_t> numbers;
  for (std::size_t at = 0;;) {
    std::size_t end = std::min(text.find(' ', at), text.size());
    std::string_view token(text.data() + at, end - at);
    if (token.empty() || token.size() > 10 || (token.size() > 1 && token[0] == '0')) return false;
    std::uint64_t n = 0;
    for (char c : token) {
      if (c < '0' || c > '9') return false;
      n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    numbers.push_back(n);
    if (end == text.size()) break;
    at = end + 1;
  }
  constexpr std::size_t words = std::mt19937::state_size;
  if (numbers.size() != words && numbers.size() != words + 1) return false;
  bool anyWord = false;
  for (std::size_t i = 0; i < words; ++i) {
    if (numbers[i] > 0xffffffffu) return false;
    anyWord = anyWord || numbers[i] != 0;
  }
  if (!anyWord || (numbers.size() > words && numbers[words] > words)) return false;
  std::istringstream in(text);
  std::mt19937 g;
  in >> g;
  if (in.fail()) return false;
  in >> std::ws;
  if (!in.eof()) return false;  // more than a state
  std::ostringstream again;
  again << g;
  if (again.str() != text) return false;
  gen_ = g;
  return true;
}

}  // namespace engine
