// One move, from the finger to the refill, in the order it happens. In moves mode:
//
//   0 ms    the finger is lifted: the board locks; a tap's group is collected
//   1 ms    a group of three or more is removed, scored and charged; the columns fall (350 ms)
//           and the emptied cells get hidden new blocks
//   51 ms   showBlocks: the board takes touches again; the new blocks pop in 200 ms later;
//           a board left with no move and no paint in stock ends the round
//
// Timed and speed modes show the refill 100 ms after the fall. A mix starts its fall as soon
// as the finger is lifted. Once the round has ended nothing is cleared or refilled and the
// board stays locked.

#include "board/round.h"
#include "engine/engine.h"

namespace dolve {

void Round::touchListener(const engine::TouchEvent& e) {
  using Phase = engine::TouchEvent::Phase;
  board_.fingerAt(e.x, e.y);
  if (e.phase == Phase::Began) {
    // In paint mode a touch that begins on a block paints it, if a colour is chosen.
    if (engine::DisplayObject* block = board_.takePaintTarget())
      if (paintColorChosen_) changeColor(*block);
    return;
  }
  if (e.phase == Phase::Cancelled) {
    // The platform took the touch away: the held block goes back and nothing is judged.
    board_.cancelTouch();
    atRest();
    return;
  }
  if (e.phase != Phase::Ended) return;
  Board::Release released = board_.release();
  switch (released.kind) {
    case Board::Release::Kind::Tap: {
      auto group = board_.findNeighbors(*released.block);
      scene_.after(1, [this, group] { removeItems(group); });
      break;
    }
    case Board::Release::Kind::Drag:
      checkCollision(*released.block, released.target);
      break;
    case Board::Release::Kind::None:
      break;
  }
}

void Round::removeItems(const std::vector<engine::Ref<engine::DisplayObject>>& group) {
  int n = static_cast<int>(group.size());
  if (n >= 3) {
    // Once the round has run out the group stays and the board stays locked.
    if (running()) {
      board_.removeBlocks(group);
      doScore(n);
      if (rules_.clearCostsMove) doMoves();  // the round may end here
      settle();
    }
  } else {
    // A single or a pair: nothing happens, but the board takes touches again.
    board_.free();
  }
  if (g_.bestCombo < n) g_.bestCombo = n;
  endIfDead();
  if (n < 3) settled();
}

void Round::checkCollision(engine::DisplayObject& held, Cell target) {
  if (board_.dolveBlock(held, target)) return settle();
  // No mix: the block jumps back and the board is free again at once.
  board_.putBack(held);
  board_.free();
  endIfDead();
  settled();
}

void Round::settle() {
  std::vector<Cell> emptied = board_.collapseStack();
  if (!running()) return;  // the last move: nothing is refilled
  board_.refill(emptied);
  scene_.after(rules_.showBlocksDelay, [this] { showBlocks(); });
}

void Round::showBlocks() {
  bool first = board_.firstShow();
  board_.showBlocks(running());
  endIfDead();
  // The first fill is no move: a round is kept once it has been played.
  if (!first) settled();
}

void Round::settled() {
  if (ended() || !board_.boardReady()) return;
  if (onSettled) onSettled();
  atRest();
}

void Round::gameLoop() {
  board_.dragStep();
  if (rules_.budget == Budget::Shrink) shrinkStep();
}

bool Round::gameLoopBusy() const {
  return board_.selectedBlock() || (rules_.budget == Budget::Shrink && board_.boardReady());
}

}  // namespace dolve
