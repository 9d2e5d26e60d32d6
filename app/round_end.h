#pragma once
/// The end of a round as a value: what it changes is decided from the records before it, the
/// rules of its mode and its result alone, with no screen and no file (endOfRound), so that the
/// one place of writes (evaluateRound) saves it whole in one write.

#include <vector>

#include "app/achievements.h"
#include "app/modes.h"
#include "app/records.h"

namespace dolve {

/// A finished round, as the round hands it over.
struct RoundResult {
  int score = 0;      ///< points; in speed mode the level reached
  int bestCombo = 0;  ///< the largest group of the round
};

/// What a round's end changes.
struct RoundEnd {
  /// The records after it: the game counted, the mode's best raised when beaten, the
  /// achievements earned and their awards in the stock, and no round kept any more.
  Records records;
  /// The achievements it earned, in the order they were earned (the table's, those tested
  /// before the game is counted first).
  std::vector<const Achievement*> earned;
};

/// Decides the end of a round from before, the records with the stock as the round left it.
RoundEnd endOfRound(const Records& before, const ModeRules& rules, const RoundResult& result);

struct Globals;

/// The evaluation of a finished round, the one place its end writes, in order: its analytics
/// events with the score bucket, the score to the mode's leaderboard while signed in, then what
/// endOfRound decides (the stored best raised when beaten, the achievements tested before the
/// game is counted, the count, those tested after it, their awards in the stock), the earned
/// achievements queued and unlocked while signed in, and one save holding every change.
void evaluateRound(Globals& g, const ModeRules& rules);

}  // namespace dolve
