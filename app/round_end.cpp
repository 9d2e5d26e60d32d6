#include "app/round_end.h"

namespace dolve {

RoundEnd endOfRound(const Records& before, const ModeRules& rules, const RoundResult& result) {
  RoundEnd end{before, {}};
  Records& r = end.records;
  if (int& best = r.bests[rules.records.best]; result.score > best) best = result.score;
  auto earn = [&](Tested when) {
    const RoundResults tested{.totalScore = result.score, .bestCombo = result.bestCombo, .gamesPlayed = r.gamesPlayed};
    for (const Achievement& a : achievements()) {
      if (a.tested != when || r.*a.record || !a.condition(tested)) continue;
      r.*a.record = true;
      end.earned.push_back(&a);
      if (a.award.stock == Stock::Paint) r.paintItems = raisedStock(r.paintItems, a.award.amount);
      if (a.award.stock == Stock::Extend) r.extendItems = raisedStock(r.extendItems, a.award.amount);
    }
  };
  earn(Tested::BeforeCounting);
  r.gamesPlayed += 1;
  earn(Tested::AfterCounting);
  r.round.reset();
  return end;
}

}  // namespace dolve
