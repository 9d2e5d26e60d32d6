#pragma once
/// The submissions every local profile (the desktop's services.db, the page's services.json)
/// must keep each board's best round of, and what it must keep after each.

namespace testing_support {

struct BestRoundStep {
  const char* board;
  long long value;
  const char* record;
  const char* keptOnB1;  ///< the best round of B1 after the step
};

/// Of equal scores the first round stays; a round without a record (one that cannot be played
/// again) changes nothing; each board keeps its own. After them: B1 keeps "r90", B2 "s500".
inline constexpr BestRoundStep bestRoundSteps[] = {
    {"B1", 50, "r50", "r50"},  {"B1", 40, "r40", "r50"}, {"B1", 90, "r90", "r90"},
    {"B1", 90, "r90b", "r90"}, {"B1", 200, "", "r90"},   {"B2", 500, "s500", "r90"},
};

}  // namespace testing_support
