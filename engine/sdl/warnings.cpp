/*
 * Keyed warnings pass through a set of seen keys, then share the unkeyed path that prints and
 * counts.
 */
#include "engine/sdl/warnings.h"

namespace engine::sdl {

bool Warnings::once(const std::string& key, const std::string& message) {
  if (!seen_.insert(key).second) return false;
  always(message);
  return true;
}

void Warnings::always(const std::string& message) {
  out_ << "dolve: " << message << std::endl;
  ++count_;
}

}  // namespace engine::sdl
