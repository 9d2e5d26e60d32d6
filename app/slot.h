#pragma once
/// A replaceable function held in globals and installed by a screen: calling an empty slot, or
/// one whose screen has gone, does nothing.

#include <functional>

#include "engine/types.h"

namespace dolve {

class Slot {
 public:
  /// Installs fn for the owner; replaces whatever was there.
  void install(engine::Tie owner, std::function<void()> fn) {
    owner_ = std::move(owner);
    fn_ = std::move(fn);
  }
  /// Empties the slot.
  void clear() {
    fn_ = nullptr;
    owner_ = engine::Tie();
  }
  /// True while it holds a function of a live owner.
  bool set() const { return fn_ && owner_.alive(); }
  /// Calls the function if the slot is set.
  void operator()() const {
    if (set()) {
      auto fn = fn_;  // the call may replace the slot's contents
      fn();
    }
  }

 private:
  engine::Tie owner_;
  std::function<void()> fn_;
};

}  // namespace dolve
