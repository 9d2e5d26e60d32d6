#include "scenes/endgame.h"

#include "app/achievements.h"
#include "app/round_end.h"
#include "app/startup.h"
#include "engine/engine.h"
#include "engine/text_out.h"

namespace dolve {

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

void EndGame::create() {
  rules_ = g_.gameMode ? modeNamed(g_.modes, *g_.gameMode) : nullptr;
  if (!rules_) {
    engine::TextOut::standardError() << "dolve: \"endgame\" was opened with no round to evaluate\n";
    return;
  }
  // A round left before this screen opened has been counted already.
  if (!g_.roundEvaluated) evaluateRound(g_, *rules_);
}

void EndGame::didShow() {
  if (!rules_) {
    engine().scenes().open(firstScene(g_));
    return;
  }
  if (g_.achievementQueue.start()) {
    g_.nextAchievement();
    return;
  }
  engine().scenes().open(rules_->resultsScene);
}

}  // namespace dolve
