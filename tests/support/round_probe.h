#pragma once
// Tests reach into a round only to shorten it: the budget left, so a round ends within a few
// moves or seconds.

#include "board/round.h"

namespace dolve {

struct RoundProbe {
  static void setMovesLeft(Round& round, int n) { round.movesLeft_ = n; }
  static void setTimeLeft(Round& round, int n) { round.timeLeft_ = n; }
};

}  // namespace dolve
