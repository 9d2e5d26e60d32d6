// The game with a fourth mode, for the server test: the game's own table and one row more,
// which is all a new mode is. This program is linked with it instead of app/all_modes.cpp; the
// row borrows the pictures of the moves mode.

#include "app/modes.h"

namespace dolve {

const std::vector<ModeRules>& allModes() {
  static const std::vector<ModeRules> modes = [] {
    std::vector<ModeRules> m = gameModes();
    m.push_back({
        .mode = "short",
        .scene = "dolve-short",
        .records = {.best = "shortscore", .played = "shortPlayed"},
        .startEvent = "Short Start",
        .endEvent = "Short End",
        .scoreEvent = "Short Score",
        .startScore = 0,
        .budget = Budget::Moves,
        .startBudget = 8,
        .budgetLabel = "MOVES LEFT",
        .scoreLabel = "SCORE",
        .clearCostsMove = true,
        .showBlocksDelay = 50,
        .endDelay = 310,
        .extendAmount = 2,
        .blockIsGroup = false,
        .resultsScene = "gamescore-short",
        .bucketStep = 100,
        .menu = {.label = "SHORT MODE",
                 .normalImage = "button_blue_normal.png",
                 .pressedImage = "button_blue_over.png",
                 .icon = "icon_moves.png",
                 .text = "Eight moves, make them count."},
        .results = {.newBestLine = "NEW SHORT BEST!",
                    .bestLine = "SHORT BEST: ",
                    .shareBefore = "My best score in Short mode is ",
                    .shareAfter = ". Can you Dolve better?"},
        .leaderboard = {.id = "CgkDolveBoard004", .title = "SHORT", .unit = "POINTS", .min = 0, .max = 10 * 81},
    });
    return m;
  }();
  return modes;
}

}  // namespace dolve
