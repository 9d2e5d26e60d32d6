#pragma once
/// The board's lock: whether the board takes a touch, as one state machine with named
/// transitions. From idle a touch picks a block up (held) and may carry it (dragging);
/// lifting the finger resolves the move; a move that lets the columns fall settles until the
/// refill shows. Pause and resume go from and back to idle. The end of the round is terminal:
/// nothing that is still pending can leave it.

namespace dolve {

class BoardLock {
 public:
  enum class State { Idle, Held, Dragging, Resolving, Settling, Paused, Ended };

  State state() const { return state_; }
  /// The board takes a touch: it is idle, or the touch under way holds a block.
  bool ready() const { return state_ == State::Idle || holding(); }
  /// A touch holds a block.
  bool holding() const { return state_ == State::Held || state_ == State::Dragging; }
  bool paused() const { return state_ == State::Paused; }
  bool ended() const { return state_ == State::Ended; }

  // Each transition leaves only the states it names; from any other it changes nothing and
  // returns false.

  /// Idle to held: a touch began on a block.
  bool pickUp() { return go(State::Idle, State::Held); }
  /// Held to dragging: the finger moved far enough along one axis.
  bool startDrag() { return go(State::Held, State::Dragging); }
  /// Held or dragging to resolving: the finger was lifted.
  bool release() { return holding() ? set(State::Resolving) : false; }
  /// Held or dragging to idle: the touch was taken away before it was lifted.
  bool drop() { return holding() ? set(State::Idle) : false; }
  /// Resolving to idle: the move changed nothing that must settle (a single, a pair, a
  /// rejected drag).
  bool free() { return go(State::Resolving, State::Idle); }
  /// Resolving to settling: the columns fall and a refill is on its way.
  bool settle() { return go(State::Resolving, State::Settling); }
  /// Settling to idle: the refill shows.
  bool settled() { return go(State::Settling, State::Idle); }
  /// Idle to paused.
  bool pause() { return go(State::Idle, State::Paused); }
  /// Paused to idle.
  bool resume() { return go(State::Paused, State::Idle); }
  /// Any state to ended, for good.
  void end() { state_ = State::Ended; }

 private:
  bool go(State from, State to) { return state_ == from ? set(to) : false; }
  bool set(State to) {
    state_ = to;
    return true;
  }

  State state_ = State::Idle;
};

}  // namespace dolve
