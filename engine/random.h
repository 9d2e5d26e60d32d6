#pragma once
/// The pseudo-random generator: a Mersenne twister mapped to ranges without bias, so the same
/// seed gives the same numbers on every machine.

#include <cstdint>
#include <random>
#include <string>

namespace engine {

class Random {
 public:
  /// Restarts the sequence from seed.
  void seed(std::uint64_t s) { gen_.seed(static_cast<std::mt19937::result_type>(s)); }
  /// A whole number from lo to hi inclusive, each equally likely.
  int uniform(int lo, int hi);
  /// The generator's whole state as text, to carry on the same sequence later.
  std::string state() const;
  /// Carries on from a state that state() gave; false (nothing changes) for any other text.
  bool setState(const std::string& text);

 private:
  std::mt19937 gen_{0};
};

}  // namespace engine
