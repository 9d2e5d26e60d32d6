#pragma once
/// The modes as data: one row per mode, all that differs between them, read by the menu, the
/// game screen, the end-of-game evaluation, the results screens, the leaderboards and the
/// game's server (`dolve --boards` prints the rows' boards, which the server takes from every
/// build it replays). A new mode is a new row.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/records.h"

namespace dolve {

/// What a round spends.
enum class Budget {
  Moves,   ///< movesLeft, one per cleared group or paint
  Time,    ///< timeLeft, one per clock tick
  Shrink,  ///< imageScale, a little every frame
};

/// The mode as the menu offers it: its button and its introduction panel.
struct ModeMenu {
  std::string label;                      ///< the button and the panel's title, also the results screen's: "MOVES MODE"
  std::string normalImage, pressedImage;  ///< the button's, and the panel's PLAY
  std::string icon;                       ///< the panel's picture
  std::string text;                       ///< the panel's explanation
};

/// The texts of the mode's results screen.
struct ModeResults {
  std::string newBestLine;  ///< "NEW HIGH SCORE!"
  std::string bestLine;     ///< put before the best: "HIGH SCORE: "
  std::string shareBefore;  ///< the share text before the best
  std::string shareAfter;   ///< and after it
  /// The result every round has at its start (speed mode's level 1): only a result above it is
  /// greeted as a new best, though it still raises the best.
  int startResult = 0;
};

/// The mode's leaderboard: its identifier on the game services, how their view lists it, and
/// the results the game's server takes on it.
struct ModeLeaderboard {
  std::string id;     ///< "CgkDolveBoard001"
  std::string title;  ///< "MOVES"
  std::string unit;   ///< "POINTS"
  /// The lowest and highest result a round of the mode can reach under its rules; the server
  /// refuses anything outside before it replays the round.
  int min = 0, max = 0;
};

/// One mode's row; rows are written with every field named.
struct ModeRules {
  std::string mode;                     ///< gameMode: "moves", "timed", "speed"
  std::string scene;                    ///< the game screen, reopened by RESTART
  ModeKeys records;  ///< its best and its first-play flag (set when the screen is created) in records.json
  std::string startEvent;               ///< logged before "Game Start"
  std::string endEvent;                 ///< logged by the end-of-game evaluation
  std::string scoreEvent;               ///< logged with the score bucket
  int startScore = 0;                   ///< totalScore at create (speed: the level, 1)
  Budget budget = Budget::Moves;
  int startBudget = 0;                 ///< moves (Moves) or seconds (Time) a round starts with
  std::string budgetLabel;             ///< the left HUD display's label
  std::string scoreLabel;              ///< the right HUD display's label
  bool clearCostsMove = false;         ///< a cleared group (and a paint) spends a move
  double showBlocksDelay = 0;          ///< ms from a collapse to the refill's showBlocks
  double endDelay = 0;                 ///< ms from the end of the round to "endgame"
  int extendAmount = 0;                ///< what extend adds: moves, seconds, or seconds of shrink
  bool blockIsGroup = false;           ///< blocks are a touch square plus a shrinking image
  std::string resultsScene;            ///< the results screen of the mode
  int bucketStep = 100;  ///< analytics score buckets: 100 points or 10 levels wide, the sixth open
  ModeMenu menu;
  ModeResults results;
  ModeLeaderboard leaderboard;
};

/// The game's modes, the rows of app/modes.cpp, in menu order.
std::vector<ModeRules> gameModes();
/// Every mode the game is built with, in menu order: gameModes(). It is alone in its file, so a
/// program may be linked with a table of its own instead (the server test's fourth mode).
const std::vector<ModeRules>& allModes();
/// The mode of a gameMode value among modes; null when there is none.
const ModeRules* modeNamed(const std::vector<ModeRules>& modes, const std::string& mode);
/// The same among every mode of the game.
const ModeRules* modeNamed(const std::string& mode);

/// The keys of every mode's records, in the order of modes.
std::vector<ModeKeys> modeKeys(const std::vector<ModeRules>& modes);

/// The leaderboards of modes as the game's server takes them: {"<id>": {"mode", "min", "max"}}.
nlohmann::json boardsOf(const std::vector<ModeRules>& modes);

/// The gain label of extend: "+5".
std::string extendGain(const ModeRules& rules);

/// The analytics bucket of a result: "0-99", "100-199", ... "500+" (speed: "0-9" ... "50+").
std::string scoreBucket(const ModeRules& rules, int score);

}  // namespace dolve
