#pragma once
/// Each mode's best as its results screen shows it: the run's copy of the stored best, taken
/// from the records at start-up and raised by the results screen alone. The evaluation raises
/// only the stored one, so the screen compares a round with the best as it stood before it.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/modes.h"
#include "app/records.h"

namespace dolve {

class ResultsScreen;

class ShownBests {
 public:
  /// A mode's shown best; 0 for a mode it does not hold.
  int of(const std::string& mode) const {
    auto it = bests_.find(mode);
    return it == bests_.end() ? 0 : it->second;
  }
  /// Every mode's from its best in records (start-up's; a test's to set a best up).
  void load(const std::vector<ModeRules>& modes, const Records& records) {
    bests_.clear();
    for (const ModeRules& m : modes) {
      auto it = records.bests.find(m.records.best);
      bests_[m.mode] = it == records.bests.end() ? 0 : it->second;
    }
  }

 private:
  friend class ResultsScreen;  // the one writer once the game runs
  /// Raises a mode's to result; returns it as it stood before.
  int raise(const std::string& mode, int result) {
    int& best = bests_[mode];
    int before = best;
    best = std::max(best, result);
    return before;
  }

  std::map<std::string, int> bests_;
};

}  // namespace dolve
