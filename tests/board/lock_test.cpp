// The board's lock as a table of transitions.

#include <gtest/gtest.h>

#include <functional>

#include "board/lock.h"

namespace {

using dolve::BoardLock;
using State = BoardLock::State;

// Serves the failure messages; the question mark is reached only by a value outside the
// enumerators.
const char* nameOf(State s) {
  switch (s) {
    case State::Idle:
      return "idle";
    case State::Held:
      return "held";
    case State::Dragging:
      return "dragging";
    case State::Resolving:
      return "resolving";
    case State::Settling:
      return "settling";
    case State::Paused:
      return "paused";
    case State::Ended:
      return "ended";
  }
  return "?";
}

/// A lock brought to state s by the transitions a round takes.
BoardLock lockIn(State s) {
  // A new lock is already Idle, so that case has nothing to do. The results of the calls below are
  // dropped, and the first test checks the state reached.
  BoardLock lock;
  switch (s) {
    case State::Idle:
      break;
    case State::Held:
      lock.pickUp();
      break;
    case State::Dragging:
      // The order matters, since a drag can start only from Held; a startDrag on an idle lock
      // would change nothing.
      lock.pickUp(), lock.startDrag();
      break;
    case State::Resolving:
      lock.pickUp(), lock.release();
      break;
    case State::Settling:
      // Passes through Held and Resolving, because settle leaves no other state than Resolving.
      lock.pickUp(), lock.release(), lock.settle();
      break;
    case State::Paused:
      // Pausing works only from Idle, so no block may be picked up first.
      lock.pause();
      break;
    case State::Ended:
      lock.end();
      break;
  }
  return lock;
}

// Tries nine transitions from all seven states, 63 pairs in all, of which the table lets 11 change
// the state. Ending the round is not in the table and has its own test below.
TEST(BoardLock, EveryTransitionLeavesOnlyItsOwnStates) {
  const State all[] = {State::Idle,     State::Held,   State::Dragging, State::Resolving,
                       State::Settling, State::Paused, State::Ended};
  struct Transition {
    const char* name;
    std::function<bool(BoardLock&)> run;
    // The state it leads to from each state it leaves; every other state stays.
    std::vector<std::pair<State, State>> moves;
  };
  const Transition transitions[] = {
      {"pickUp", [](BoardLock& l) { return l.pickUp(); }, {{State::Idle, State::Held}}},
      {"startDrag", [](BoardLock& l) { return l.startDrag(); }, {{State::Held, State::Dragging}}},
      {"release",
       [](BoardLock& l) { return l.release(); },
       {{State::Held, State::Resolving}, {State::Dragging, State::Resolving}}},
      {"drop", [](BoardLock& l) { return l.drop(); }, {{State::Held, State::Idle}, {State::Dragging, State::Idle}}},
      {"free", [](BoardLock& l) { return l.free(); }, {{State::Resolving, State::Idle}}},
      {"settle", [](BoardLock& l) { return l.settle(); }, {{State::Resolving, State::Settling}}},
      {"settled", [](BoardLock& l) { return l.settled(); }, {{State::Settling, State::Idle}}},
      {"pause", [](BoardLock& l) { return l.pause(); }, {{State::Idle, State::Paused}}},
      {"resume", [](BoardLock& l) { return l.resume(); }, {{State::Paused, State::Idle}}},
  };
  for (const Transition& t : transitions) {
    for (State from : all) {
      BoardLock lock = lockIn(from);
      // Makes sure the setup reached the wanted state, so that a failure further down points at
      // the transition itself.
      ASSERT_EQ(lock.state(), from);
      // Staying put is the default; only a pair listed in moves overrides it.
      State to = from;
      for (auto [a, b] : t.moves)
        if (a == from) to = b;
      // A transition returns true exactly when it changes the state, which works as a test because
      // no listed move leads back to where it began. For example, release gives true from Held and
      // goes to Resolving, but gives false from Idle and stays there.
      EXPECT_EQ(t.run(lock), to != from) << t.name << " from " << nameOf(from);
      EXPECT_EQ(lock.state(), to) << t.name << " from " << nameOf(from);
    }
  }
}

TEST(BoardLock, TheEndIsTerminalAndOnlyIdleOrAHeldBlockIsReady) {
  // Ended is left out because the loop ends every lock itself.
  for (State from : {State::Idle, State::Held, State::Dragging, State::Resolving, State::Settling, State::Paused}) {
    BoardLock lock = lockIn(from);
    // A block being dragged still counts as ready; resolving, settling and paused do not.
    EXPECT_EQ(lock.ready(), from == State::Idle || from == State::Held || from == State::Dragging) << nameOf(from);
    lock.end();
    EXPECT_TRUE(lock.ended()) << nameOf(from);
    // Whatever was pending when the round ended finds the board shut.
    lock.settled(), lock.free(), lock.resume(), lock.pickUp(), lock.drop();
    // None of the five calls above leads to Ended, so if one of them got the lock out, a later one
    // could not hide it.
    EXPECT_TRUE(lock.ended()) << nameOf(from);
    EXPECT_FALSE(lock.ready()) << nameOf(from);
  }
}

}  // namespace
