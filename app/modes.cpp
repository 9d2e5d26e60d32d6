#include "app/modes.h"

#include "app/globals.h"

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
          .startBudget = 20,
          .budgetLabel = "MOVES LEFT",
          .scoreLabel = "SCORE",
          .clearCostsMove = true,
          .showBlocksDelay = 50,
          .endDelay = 310,
          .extendAmount = 5,
          .blockIsGroup = false,
          .resultsScene = "gamescore",
          .bestRecord = &Records::highscore,
          .bestField = &Globals::currentHighScore,
          .leaderboardID = &Globals::highscoreID,
          .bucketStep = 100,
          .menu = {.label = "MOVES MODE",
                   .normalImage = "button_blue_normal.png",
                   .pressedImage = "button_blue_over.png",
                   .icon = "icon_moves.png",
                   .text = "Score as many points as you can in 20 moves. Dolves don't count as moves."},
          .results = {.newBestLine = "NEW HIGH SCORE!",
                      .bestLine = "HIGH SCORE: ",
                      .shareBefore = "My best score in Moves mode is ",
                      .shareAfter = ". Can you Dolve better?"},
          .leaderboard = {.title = "MOVES", .unit = "POINTS"},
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
          .startBudget = 60,
          .budgetLabel = "TIME",
          .scoreLabel = "SCORE",
          .clearCostsMove = false,
          .showBlocksDelay = 100,
          .endDelay = 50,
          .extendAmount = 10,
          .blockIsGroup = false,
          .resultsScene = "gamescore-timed",
          .bestRecord = &Records::timedscore,
          .bestField = &Globals::currentTimedScore,
          .leaderboardID = &Globals::timedscoreID,
          .bucketStep = 100,
          .menu = {.label = "TIMED MODE",
                   .normalImage = "button_purple_normal.png",
                   .pressedImage = "button_purple_over.png",
                   .icon = "icon_timed.png",
                   .text = "Play Dolve against the clock. Score as many points as you can in 60 seconds."},
          .results = {.newBestLine = "NEW HIGH SCORE!",
                      .bestLine = "HIGH SCORE: ",
                      .shareBefore = "My best score in Timed mode is ",
                      .shareAfter = ". Can you Dolve better?"},
          .leaderboard = {.title = "TIMED", .unit = "POINTS"},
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
          .startBudget = 0,
          .budgetLabel = "LEVEL",
          .scoreLabel = "POINTS",
          .clearCostsMove = false,
          .showBlocksDelay = 100,
          .endDelay = 50,
          .extendAmount = 10,
          .blockIsGroup = true,
          .resultsScene = "gamescore-speed",
          .bestRecord = &Records::speedscore,
          .bestField = &Globals::currentSpeedScore,
          .leaderboardID = &Globals::speedscoreID,
          .bucketStep = 10,
          .menu = {.label = "SPEED MODE",
                   .normalImage = "button_red_normal.png",
                   .pressedImage = "button_red_over.png",
                   .icon = "icon_speed.png",
                   .text = "Score enough points before the shrinking blocks disappear to reach the next level and "
                           "keep your game going."},
          .results = {.newBestLine = "NEW HIGHEST LEVEL!",
                      .bestLine = "HIGHEST LEVEL: ",
                      .shareBefore = "My highest level in Speed mode is ",
                      .shareAfter = ". Can you Dolve better?",
                      .startResult = 1},
          .leaderboard = {.title = "SPEED", .unit = "LEVEL"},
      },
  };
  return modes;
}

const ModeRules* modeNamed(const std::vector<ModeRules>& modes, const std::string& mode) {
  for (auto& m : modes)
    if (m.mode == mode) return &m;
  return nullptr;
}

const ModeRules* modeNamed(const std::string& mode) { return modeNamed(allModes(), mode); }

std::string extendGain(const ModeRules& rules) { return "+" + std::to_string(rules.extendAmount); }

std::string scoreBucket(const ModeRules& rules, int score) {
  int step = rules.bucketStep;
  if (score >= 5 * step) return std::to_string(5 * step) + "+";
  int low = score < 0 ? 0 : score / step * step;
  return std::to_string(low) + "-" + std::to_string(low + step - 1);
}

}  // namespace dolve
