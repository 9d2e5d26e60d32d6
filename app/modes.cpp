#include "app/modes.h"

namespace dolve {

const std::vector<ModeRules>& allModes() {
  // One row per mode; the fields in the order of ModeRules.
  // clang-format off
  static const std::vector<ModeRules> modes = {
      {"moves", "dolve", &Records::movesPlayed, "Moves Start", "Moves End", "Moves Score",
       0, Budget::Moves, "MOVES LEFT", "SCORE", true, 50, 310, "+5", false,
       "gamescore", &Records::highscore, &Globals::currentHighScore, &Globals::highscoreID, 100},
      {"timed", "dolve-timed", &Records::timedPlayed, "Timed Start", "Timed End", "Timed Score",
       0, Budget::Time, "TIME", "SCORE", false, 100, 50, "+10", false,
       "gamescore-timed", &Records::timedscore, &Globals::currentTimedScore, &Globals::timedscoreID, 100},
      {"speed", "dolve-speed", &Records::speedPlayed, "Speed Start", "Speed End", "Speed Score",
       1, Budget::Shrink, "LEVEL", "POINTS", false, 100, 50, "+10", true,
       "gamescore-speed", &Records::speedscore, &Globals::currentSpeedScore, &Globals::speedscoreID, 10},
  };
  // clang-format on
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
