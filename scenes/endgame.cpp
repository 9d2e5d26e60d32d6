#include "scenes/endgame.h"

#include <iostream>

#include "app/achievements.h"
#include "app/startup.h"
#include "engine/engine.h"

namespace dolve {

namespace {

// Tests the achievements of one step of the evaluation; earns the ones whose time has come.
void earnAchievements(Globals& g, Tested when) {
  const RoundResults round{.totalScore = g.totalScore, .bestCombo = g.bestCombo, .gamesPlayed = g.gamesPlayed};
  for (const Achievement& a : achievements()) {
    if (a.tested != when || g.records.*a.record || !a.condition(round)) continue;
    g.records.*a.record = true;
    g.achievementQueue.add(std::string(a.scene));
    if (g.services->isGameNetwork()) g.services->submitAchievement(std::string(a.serviceID));
    giveAward(g, a.award);
  }
}

}  // namespace

void evaluateRound(Globals& g, const ModeRules& rules) {
  g.analyticsEvent(rules.endEvent);
  g.analyticsScore(rules.scoreEvent, scoreBucket(rules, g.totalScore));
  g.analyticsEvent("Game End");

  // Every finished game goes to the leaderboard, a new best or not; the services keep the best.
  // The score travels with its round's record, so a server can play the round again.
  if (g.services->isGameNetwork()) g.services->submitHighscore(g.*rules.leaderboardID, g.totalScore, g.roundRecord);
  int& stored = g.records.*rules.bestRecord;
  if (g.totalScore > stored) stored = g.totalScore;

  earnAchievements(g, Tested::BeforeCounting);
  g.setGamesPlayed(g.gamesPlayed + 1);
  earnAchievements(g, Tested::AfterCounting);

  // Counted and no longer kept, with the stock the round changed, in one write: a game killed
  // before it keeps the round as its last move left it, one killed after has counted it once.
  g.keepRound(std::nullopt);
  g.roundEvaluated = true;
}

void EndGame::create() {
  rules_ = g_.gameMode ? modeNamed(g_.modes, *g_.gameMode) : nullptr;
  if (!rules_) {
    std::cerr << "dolve: \"endgame\" was opened with no round to evaluate\n";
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
