#pragma once
/// The pseudo-random generator: a Mersenne twister mapped to ranges without bias, so the same
/// seed gives the same numbers on every machine.

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

namespace engine {

/// The standard's 32-bit Mersenne twister (std::mt19937: the same seeding, the same numbers),
/// with its state as text in the layout libc++ writes it (the 624 newest words, oldest first),
/// read and written without a stream: the page links none (see TextOut).
class MersenneTwister {
 public:
  using result_type = std::uint32_t;
  static constexpr std::size_t stateSize = 624;
  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return 0xffffffffu; }

  explicit MersenneTwister(result_type seed = 5489u) { this->seed(seed); }
  void seed(result_type s);
  result_type operator()();
  /// The state: stateSize whole numbers one space apart.
  std::string state() const;
  /// Carries on from the words of a state, oldest first.
  void setWords(const std::array<result_type, stateSize>& words);

 private:
  std::array<result_type, stateSize> x_{};
  std::size_t i_ = 0;  ///< the oldest word, the next to be replaced
};

class Random {
 public:
  /// Restarts the sequence from seed.
  void seed(std::uint64_t s) { gen_.seed(static_cast<std::uint32_t>(s)); }
  /// A whole number from lo to hi inclusive, each equally likely.
  int uniform(int lo, int hi);
  /// The generator's whole state as text, to carry on the same sequence later.
  std::string state() const;
  /// Carries on from a state that state() gave; false (nothing changes) for any other text.
  bool setState(const std::string& text);

 private:
  // The desktop keeps the standard library's own, whose state texts its players' kept rounds
  // hold (libstdc++ adds the place in the state); the page the same numbers without a stream.
#ifdef __EMSCRIPTEN__
  MersenneTwister gen_{0};
#else
  std::mt19937 gen_{0};
#endif
};

}  // namespace engine
