#pragma once
/// The pseudo-random generator: a Mersenne twister mapped to ranges without bias, so the same
/// seed gives the same numbers on every machine.

#include <cstdint>
#include <random>

namespace engine {

class Random {
 public:
  /// Restarts the sequence from seed.
  void seed(std::uint64_t s) { gen_.seed(static_cast<std::mt19937::result_type>(s)); }
  /// A whole number from lo to hi inclusive, each equally likely.
  int uniform(int lo, int hi);

 private:
  std::mt19937 gen_{0};
};

}  // namespace engine
