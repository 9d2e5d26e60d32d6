/*
 * create() looks up the finished round's mode and has the round counted unless roundEvaluated is
 * already set; didShow() then picks the next scene from that mode.
 */
#include "scenes/endgame.h"

#include "app/round_end.h"
#include "app/startup.h"
#include "engine/engine.h"
#include "engine/text_out.h"

namespace dolve {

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
  // Returning here keeps the results scene from being opened over the achievement just requested.
  if (g_.achievementQueue.start()) {
    g_.nextAchievement();
    return;
  }
  engine().scenes().open(rules_->resultsScene);
}

}  // namespace dolve
