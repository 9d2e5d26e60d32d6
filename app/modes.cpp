#include "app/modes.h"

namespace dolve {

const std::vector<ModeRules>& allModes() {
  // One row per mode, every field named.
  static const std::vector<ModeRules> modes = {
      {
          .mode = "moves",
          .scene = "dolve",
          .playedFlag = &Records::movesPlayed,
          .startEvent = "Moves Start",
          .endEvent = "Moves End",
          .scoreEvent = "Moves Score",
          .startScore = 0,
          .budget = Budget::Moves,
          .budgetLabel = "MOVES LEFT",
          .scoreLabel = "SCORE",
          .clearCostsMove = true,
          .showBlocksDelay = 50,
          .endDelay = 310,
          .extendGain = "+5",
          .blockIsGroup = false,
          .resultsScene = "gamescore",
          .bestRecord = &Records::highscore,
          .bestField = &Globals::currentHighScore,
          .leaderboardID = &Globals::highscoreID,
          .bucketStep = 100,
      },
      {
          .mode = "timed",
          .scene = "dolve-timed",
          .playedFlag = &Records::timedPlayed,
          .startEvent = "Timed Start",
          .endEvent = "Timed End",
          .scoreEvent = "Timed Score",
          .startScore = 0,
          .budget = Budget::Time,
          .budgetLabel = "TIME",
          .scoreLabel = "SCORE",
          .clearCostsMove = false,
          .showBlocksDelay = 100,
          .endDelay = 50,
          .extendGain = "+10",
          .blockIsGroup = false,
          .resultsScene = "gamescore-timed",
          .bestRecord = &Records::timedscore,
          .bestField = &Globals::currentTimedScore,
          .leaderboardID = &Globals::timedscoreID,
          .bucketStep = 100,
      },
      {
          .mode = "speed",
          .scene = "dolve-speed",
          .playedFlag = &Records::speedPlayed,
          .startEvent = "Speed Start",
          .endEvent = "Speed End",
          .scoreEvent = "Speed Score",
          .startScore = 1,
          .budget = Budget::Shrink,
          .budgetLabel = "LEVEL",
          .scoreLabel = "POINTS",
          .clearCostsMove = false,
          .showBlocksDelay = 100,
          .endDelay = 50,
          .extendGain = "+10",
          .blockIsGroup = true,
          .resultsScene = "gamescore-speed",
          .bestRecord = &Records::speedscore,
          .bestField = &Globals::currentSpeedScore,
          .leaderboardID = &Globals::speedscoreID,
          .bucketStep = 10,
      },
  };
  return modes;
}

const ModeRules* modeNamed(const std::string& mode) {
  for (auto& m : allModes())
    if (m.mode == mode) return &m;
  return nullptr;
}

std::string scoreBucket(const ModeRules& rules, int score) {
  int step = rules.bucketStep;
  if (score >= 5 * step) return std::to_string(5 * step) + "+";
  int low = score < 0 ? 0 : score / step * step;
  return std::to_string(low) + "-" + std::to_string(low + step - 1);
}

}  // namespace dolve
