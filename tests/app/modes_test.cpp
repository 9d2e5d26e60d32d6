// The table of modes: each row's names, record keys and board are its own, and each board takes
// every result the row's rules let a round reach.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/modes.h"
#include "app/records.h"

namespace {

TEST(Modes, EveryRowHasNamesKeysAndABoardOfItsOwn) {
  // Who uses each name: the records' own keys first, so a mode's key cannot shadow one.
  std::map<std::string, std::string> keys, names;
  const nlohmann::json own = dolve::recordsToJson(dolve::Records{});
  for (auto& [key, value] : own.items()) keys[key] = "the records";
  for (const dolve::ModeRules& m : dolve::allModes()) {
    SCOPED_TRACE(m.mode);
    for (const std::string& key : {m.records.best, m.records.played}) {
      EXPECT_FALSE(key.empty());
      auto [at, fresh] = keys.emplace(key, m.mode);
      EXPECT_TRUE(fresh) << "records key " << key << " is taken (" << at->second << ")";
    }
    for (const std::string& name : {m.mode, m.scene, m.resultsScene, m.leaderboard.id, m.menu.label}) {
      auto [at, fresh] = names.emplace(name, m.mode);
      EXPECT_TRUE(fresh) << name << " is also " << at->second << "'s";
    }
  }
}

TEST(Modes, EachBoardTakesEveryResultItsRulesAllow) {
  // A clear scores at most 2n - 3 for the n = 42 blocks of the board.
  const int maxClear = 2 * 6 * 7 - 3;
  for (const dolve::ModeRules& m : dolve::allModes()) {
    SCOPED_TRACE(m.mode);
    const dolve::ModeLeaderboard& b = m.leaderboard;
    EXPECT_LE(b.min, m.results.startResult) << "a round that ends where it started is still a result";
    EXPECT_LT(b.min, b.max);
    int budget = m.startBudget + m.extendAmount;  // with the one extend a round may use
    if (m.budget == dolve::Budget::Moves) {
      EXPECT_GE(b.max, budget * maxClear) << "a clear at every move";
    } else if (m.budget == dolve::Budget::Time) {
      // The board is locked for 1 ms and the refill's delay after every clear.
      EXPECT_GE(b.max, (budget * 1000 / static_cast<int>(m.showBlocksDelay + 1) + 1) * maxClear)
          << "a clear as soon as the board opens, all the time";
    }
  }
}

}  // namespace
