// The same seed and the same touches give the same game, whatever else draws random numbers.

#include <gtest/gtest.h>

#include "board/grid.h"
#include "tests/support/game_screen_fixture.h"
#include "tests/support/simple_player.h"

namespace {

using testing_support::boardRows;

class Replay : public testing_support::GameScreenTest {
 protected:
  void SetUp() override {}

  struct Game {
    std::vector<std::vector<std::string>> boards;  // after every move
    int score = 0;
    nlohmann::json events;
  };

  /// Plays a moves round as the simple player does. otherDraws numbers are drawn from the engine's own
  /// generator before each move, as anything else in the game might.
  Game play(int otherDraws) {
    testing_support::HarnessOptions o;
    o.startMs = 7000;
    startGame(o);
    Game out;
    for (int move = 0; move < 40 && round().running(); ++move) {
      for (int i = 0; i < otherDraws; ++i) eng().random().uniform(0, 1000);
      auto [at, drag] = testing_support::simpleMove(board().grid());
      if (drag)
        dragCell(at.col, at.row, g().spacing, 0);
      else
        tapCell(at.col, at.row);
      settle();
      out.boards.push_back(boardRows(screen()));
    }
    out.score = g().totalScore;
    out.events = eng().events().all();
    return out;
  }
};

TEST_F(Replay, TheSameTouchesGiveTheSameGameWhateverElseDrawsNumbers) {
  Game first = play(0);
  Game again = play(0);
  Game disturbed = play(3);
  ASSERT_GE(first.boards.size(), 20u) << "a round of at least twenty moves";
  EXPECT_GT(first.score, 0);
  for (const Game* other : {&again, &disturbed}) {
    EXPECT_EQ(other->boards, first.boards);
    EXPECT_EQ(other->score, first.score);
    EXPECT_EQ(other->events, first.events);
  }
}

}  // namespace
