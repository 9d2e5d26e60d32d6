#pragma once
/// Warnings about missing files and devices: each is printed once, so a picture that is drawn
/// every frame does not flood the terminal.

#include <ostream>
#include <set>
#include <string>

namespace engine::sdl {

/// Prints the game's warnings, each at most once if asked.
class Warnings {
 public:
  /// Prints to out, which must outlive this object.
  explicit Warnings(std::ostream& out) : out_(out) {}
  /// Prints "dolve: message" the first time key is seen; false when it was already seen.
  bool once(const std::string& key, const std::string& message);
  /// Prints "dolve: message" every time.
  void always(const std::string& message);
  /// How many warnings were printed so far.
  int count() const { return count_; }

 private:
  std::ostream& out_;
  std::set<std::string> seen_;
  int count_ = 0;
};

}  // namespace engine::sdl
