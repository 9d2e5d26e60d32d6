#include "app/round_end.h"

#include "app/globals.h"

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

void evaluateRound(Globals& g, const ModeRules& rules) {
  g.analyticsEvent(rules.endEvent);
  g.analyticsScore(rules.scoreEvent, scoreBucket(rules, g.totalScore));
  g.analyticsEvent("Game End");

  // Every finished game goes to the leaderboard, a new best or not; the services keep the best.
  // The score travels with its round's record, so a server can play the round again, and its
  // id: a round ended again after a kill before the save below replaces its score.
  // A round of the day's board goes to it alone, and only the first: one played again is for fun.
  if (g.services->isGameNetwork()) {
    if (!g.dayRound)
      g.services->submitHighscore(rules.leaderboard.id, g.totalScore, g.roundRecord, g.roundId);
    else if (!g.dayRound->played)
      g.services->submitHighscore(g.dayRound->board, g.totalScore, g.roundRecord, g.roundId);
  }
  // What the round changes is decided from the records, with the stock as the round left it,
  // and its result alone; the queue and the services hear of its achievements.
  Records before = g.records;
  before.paintItems = g.totalPaint, before.extendItems = g.totalExtend;
  RoundEnd end = endOfRound(before, rules, {.score = g.totalScore, .bestCombo = g.bestCombo});
  for (const Achievement* a : end.earned) {
    g.achievementQueue.add(std::string(a->scene));
    if (g.services->isGameNetwork()) g.services->submitAchievement(std::string(a->serviceID));
  }
  g.records = std::move(end.records);
  g.changeStock(g.records.paintItems, g.records.extendItems);
  g.gamesPlayed = g.records.gamesPlayed;
  // Counted and no longer kept, with the stock the round changed, in one write: a game killed
  // before it keeps the round as its last move left it, one killed after has counted it once.
  g.saveRecords();
  g.roundEvaluated = true;
}

}  // namespace dolve
