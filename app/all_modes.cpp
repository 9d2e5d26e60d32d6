/*
 * Builds the mode table on the first call and hands every caller that same one.
 */
#include "app/modes.h"

namespace dolve {

const std::vector<ModeRules>& allModes() {
  static const std::vector<ModeRules> modes = gameModes();
  return modes;
}

}  // namespace dolve
