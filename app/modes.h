#pragma once
/// The three modes as data: one row per mode, read by the game screen, the end-of-game
/// evaluation and the results screens. A new mode is a new row.

#include <string>
#include <vector>

#include "app/globals.h"

namespace dolve {

/// What a round spends.
enum class Budget {
  Moves,   ///< movesLeft, one per cleared group or paint
  Time,    ///< timeLeft, one per clock tick
  Shrink,  ///< imageScale, a little every frame
};

/// One mode's row; rows are written with every field named.
struct ModeRules {
  std::string mode;                     ///< gameMode: "moves", "timed", "speed"
  std::string scene;                    ///< the game screen, reopened by RESTART
  bool Records::*playedFlag = nullptr;  ///< first-play flag set when the screen is created
  std::string startEvent;               ///< logged before "Game Start"
  std::string endEvent;                 ///< logged by the end-of-game evaluation
  std::string scoreEvent;               ///< logged with the score bucket
  int startScore = 0;                   ///< totalScore at create (speed: the level, 1)
  Budget budget = Budget::Moves;
  std::string budgetLabel;             ///< the left HUD display's label
  std::string scoreLabel;              ///< the right HUD display's label
  bool clearCostsMove = false;         ///< a cleared group (and a paint) spends a move
  double showBlocksDelay = 0;          ///< ms from a collapse to the refill's showBlocks
  double endDelay = 0;                 ///< ms from the end of the round to "endgame"
  std::string extendGain;              ///< the gain label of extend
  bool blockIsGroup = false;           ///< blocks are a touch square plus a shrinking image
  std::string resultsScene;            ///< the results screen of the mode
  int Records::*bestRecord = nullptr;  ///< the stored best
  int Globals::*bestField = nullptr;   ///< the run's copy of the best
  std::string Globals::*leaderboardID = nullptr;
  int bucketStep = 100;  ///< analytics score buckets: 100 points or 10 levels wide, the sixth open
};

/// Every mode, in menu order.
const std::vector<ModeRules>& allModes();
/// The mode of a gameMode value; null when there is none.
const ModeRules* modeNamed(const std::string& mode);

/// The analytics bucket of a result: "0-99", "100-199", ... "500+" (speed: "0-9" ... "50+").
std::string scoreBucket(const ModeRules& rules, int score);

}  // namespace dolve
