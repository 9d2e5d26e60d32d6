/*
 * Draws whole numbers from a Mersenne twister and saves or restores its state as text.
 */
#include "engine/random.h"

#include <sstream>

namespace engine {

int Random::uniform(int lo, int hi) {
  if (hi <= lo) return lo;
  // Rejection sampling: std::uniform_int_distribution differs between standard libraries.
  std::uint32_t range = static_cast<std::uint32_t>(hi - lo) + 1;
  // The highest value kept, so that the kept ones divide evenly: for range 6, 2^32 % 6 = 4 and the
  // top 4 values are drawn again.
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
  std::istringstream in(text);
  // Parsed into a copy, so a bad text leaves gen_ as it was.
  std::mt19937 g;
  in >> g;
  if (in.fail()) return false;
  in >> std::ws;
  if (!in.eof()) return false;  // more than a state
  gen_ = g;
  return true;
}

}  // namespace engine
