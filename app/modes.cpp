#include "app/modes.h"

namespace dolve {

namespace {

// The highest result the server takes on a board follows from the mode's rules. A clear of n
// blocks scores n up to 3 and 2n - 3 beyond; the board holds 6 x 7 = 42 blocks, so one clear is
// worth at most 81 points.
//  - moves: every clear costs a move; 20 moves and one extend of +5 give at most 25 clears.
//  - timed: 60 s and one extend of +10 s give 70 s. After a clear the board stays locked until
//    the refill is shown, 1 ms + 100 ms later, so clears are at least 101 ms apart: at most
//    70000 / 101 + 1 clears.
//  - speed: the result is the level reached, from 1. Each level restores the blocks to full
//    size, so the rules set no last level; a level L needs L + 4 points and at least one clear,
//    and the cap is a sanity bound far beyond any human round (the replay of the round's record
//    decides it exactly).
constexpr int maxClearPoints = 2 * 6 * 7 - 3;

}  // namespace

std::vector<ModeRules> gameModes() {
  // One row per mode, every field named.
  return {
      {
          .mode = "moves",
          .scene = "dolve",
          .records = {.best = "highscore", .played = "movesPlayed"},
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
          .leaderboard = {.id = "CgkDolveBoard001", .title = "MOVES", .unit = "POINTS", .min = 0, .max = (20 + 5) * maxClearPoints},
      },
      {
          .mode = "timed",
          .scene = "dolve-timed",
          .records = {.best = "timedscore", .played = "timedPlayed"},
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
          .leaderboard = {.id = "CgkDolveBoard002", .title = "TIMED", .unit = "POINTS", .min = 0, .max = (70000 / 101 + 1) * maxClearPoints},
      },
      {
          .mode = "speed",
          .scene = "dolve-speed",
          .records = {.best = "speedscore", .played = "speedPlayed"},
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
          .leaderboard = {.id = "CgkDolveBoard003", .title = "SPEED", .unit = "LEVEL", .min = 1, .max = 10000},
      },
  };
}

// The pointer leads into the vector passed in, so that vector must outlive it and must not be
// resized meanwhile. Names match exactly, and an unknown one gives null.
const ModeRules* modeNamed(const std::vector<ModeRules>& modes, const std::string& mode) {
  for (auto& m : modes)
    if (m.mode == mode) return &m;
  return nullptr;
}

// Searches the full table, not a Globals object's own list, so the row found stays valid for the
// whole run.
const ModeRules* modeNamed(const std::string& mode) { return modeNamed(allModes(), mode); }

std::vector<ModeKeys> modeKeys(const std::vector<ModeRules>& modes) {
  std::vector<ModeKeys> keys;
  for (const ModeRules& m : modes) keys.push_back(m.records);
  return keys;
}

nlohmann::json boardsOf(const std::vector<ModeRules>& modes) {
  nlohmann::json boards = nlohmann::json::object();
  for (const ModeRules& m : modes)
    boards[m.leaderboard.id] = {{"mode", m.mode}, {"min", m.leaderboard.min}, {"max", m.leaderboard.max}};
  return boards;
}

// Gives "+5" for moves mode and "+10" for timed and speed.
std::string extendGain(const ModeRules& rules) { return "+" + std::to_string(rules.extendAmount); }

// Names the range a score falls in: five ranges of bucketStep width, then an open one. With step
// 100, 250 gives "200-299"; with step 10, 7 gives "0-9".
std::string scoreBucket(const ModeRules& rules, int score) {
  int step = rules.bucketStep;
  // The open range includes its own limit: with step 100, 499 still gives "400-499" and 500 gives
  // "500+".
  if (score >= 5 * step) return std::to_string(5 * step) + "+";
  // Integer division drops the remainder, so 250 / 100 * 100 is 200. A negative score goes into
  // the lowest range; without that case, -150 would yield a lower bound of -100.
  int low = score < 0 ? 0 : score / step * step;
  return std::to_string(low) + "-" + std::to_string(low + step - 1);
}

}  // namespace dolve
