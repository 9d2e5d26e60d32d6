#pragma once
/// The results screens of the three modes ("gamescore", "gamescore-timed", "gamescore-speed"):
/// one design, the round's result, a new best or the best so far, and the ways on (PLAY
/// AGAIN, LEADERBOARD, sharing, MENU). What differs by mode is in its row of the table of modes
/// (texts, best field, game scene, leaderboard).

#include "app/globals.h"
#include "app/modes.h"
#include "app/standard_screen.h"

namespace dolve {

class ResultsScreen : public StandardScene {
 public:
  ResultsScreen(engine::Engine& engine, Globals& g, const ModeRules& rules);

 private:
  void build() override;
  void buildResult(int best, bool newBest);
  /// The day's board's lines under the best line, followed as the server answers.
  void buildDayLines();
  void showDayLines();
  void playAgain();

  const ModeRules& rules_;
  std::vector<engine::Text*> dayLines_;
  engine::Button* shareButton_ = nullptr;
};

}  // namespace dolve
