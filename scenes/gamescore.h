#pragma once
/// The results screens of the three modes ("gamescore", "gamescore-timed", "gamescore-speed"):
/// one design, the round's result, a new best or the best so far, and the ways on (PLAY
/// AGAIN, LEADERBOARD, sharing, MENU). What differs by mode is a row of resultsScreens() and
/// the mode's own row of the table of modes (scene name, best field, game scene, leaderboard).

#include <span>
#include <string>
#include <string_view>

#include "app/globals.h"
#include "app/modes.h"
#include "app/standard_screen.h"

namespace dolve {

/// The texts of one mode's results screen.
struct ResultsTexts {
  std::string_view mode;         ///< the gameMode it shows: "moves"
  std::string_view title;        ///< "MOVES MODE"
  std::string_view newBestLine;  ///< "NEW HIGH SCORE!"
  std::string_view bestLine;     ///< put before the best: "HIGH SCORE: "
  std::string_view shareBefore;  ///< the share text before the best
  std::string_view shareAfter;   ///< and after it
};

/// One row per mode, in the order of the table of modes.
std::span<const ResultsTexts> resultsScreens();

class ResultsScreen : public StandardScene {
 public:
  ResultsScreen(engine::Engine& engine, Globals& g, const ResultsTexts& texts, const ModeRules& rules);

 private:
  void build() override;
  void buildResult(int best, bool newBest);
  void playAgain();

  const ResultsTexts& texts_;
  const ModeRules& rules_;
};

}  // namespace dolve
