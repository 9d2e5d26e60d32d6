#include "engine/random.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#ifndef __EMSCRIPTEN__
#include <sstream>
#endif

namespace engine {

void MersenneTwister::seed(result_type s) {
  x_[0] = s;
  for (std::size_t i = 1; i < stateSize; ++i)
    x_[i] = 1812433253u * (x_[i - 1] ^ (x_[i - 1] >> 30)) + static_cast<result_type>(i);
  i_ = 0;
}

MersenneTwister::result_type MersenneTwister::operator()() {
  // One word at a time, as libc++ does: x[i] becomes the next word of the sequence.
  constexpr std::size_t m = 397;
  std::size_t j = (i_ + 1) % stateSize, k = (i_ + m) % stateSize;
  result_type y = (x_[i_] & 0x80000000u) | (x_[j] & 0x7fffffffu);
  x_[i_] = x_[k] ^ (y >> 1) ^ ((y & 1u) ? 0x9908b0dfu : 0u);
  result_type z = x_[i_];
  i_ = j;
  z ^= z >> 11;
  z ^= (z << 7) & 0x9d2c5680u;
  z ^= (z << 15) & 0xefc60000u;
  return z ^ (z >> 18);
}

std::string MersenneTwister::state() const {
  std::string out;
  out.reserve(stateSize * 11);
  for (std::size_t n = 0; n < stateSize; ++n) {
    if (n > 0) out += ' ';
    out += std::to_string(x_[(i_ + n) % stateSize]);
  }
  return out;
}

void MersenneTwister::setWords(const std::array<result_type, stateSize>& words) {
  x_ = words;
  i_ = 0;
}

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
#ifdef __EMSCRIPTEN__
  return gen_.state();
#else
  std::ostringstream out;
  out << gen_;
  return out.str();
#endif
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
  constexpr std::size_t words = MersenneTwister::stateSize;
  if (numbers.size() != words && numbers.size() != words + 1) return false;
  bool anyWord = false;
  for (std::size_t i = 0; i < words; ++i) {
    if (numbers[i] > 0xffffffffu) return false;
    anyWord = anyWord || numbers[i] != 0;
  }
  if (!anyWord || (numbers.size() > words && numbers[words] > words)) return false;
#ifdef __EMSCRIPTEN__
  // libc++'s layout: the words alone, oldest first.
  if (numbers.size() != words) return false;
  std::array<MersenneTwister::result_type, words> state;
  for (std::size_t i = 0; i < words; ++i) state[i] = static_cast<MersenneTwister::result_type>(numbers[i]);
  MersenneTwister g;
  g.setWords(state);
  if (g.state() != text) return false;
  gen_ = g;
  return true;
#else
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
#endif
}

}  // namespace engine
