#include "scenes/howtoplay1.h"

#include "engine/engine.h"

namespace dolve {

namespace {

// The board at the start: two greens on top of the red row, a third green beside the reds.
const PlacedBlock startBoard[] = {
    {"green", 1, 0}, {"green", 2, 0}, {"yellow", 3, 0},                                   //
    {"red", 0, 1},   {"red", 1, 1},   {"red", 2, 1},    {"green", 3, 1}, {"blue", 4, 1},  //
};

}  // namespace

HowToPlay1::HowToPlay1(engine::Engine& engine, Globals& globals)
    : TutorialScreen(engine, globals, {-300, globals.h / 2 - 270, globals.h + 500, globals.h / 2 + 10}) {}

void HowToPlay1::build() {
  addExplanation(
      "Playing Dolve is as easy as matching colors. Tap on combinations of three or more matching blocks to remove "
      "the blocks and score points.");
  for (const PlacedBlock& p : startBoard) addBlock(p);
  addInstructions({"Tap on the red blocks.", "Now tap the green blocks."});
}

void HowToPlay1::blockTouched(engine::DisplayObject& block, const engine::TouchEvent& e) {
  if (leaving()) return;
  if (e.phase == engine::TouchEvent::Phase::Began) return pressBlock(block);
  if (e.phase != engine::TouchEvent::Phase::Ended) return;
  block.setTint(1, 1, 1);
  // The block may go below: its fields are read first.
  const BlockColor color = blockOf(block)->color;
  const Cell cell{blockOf(block)->col, blockOf(block)->row};
  if (color == BlockColor::Red && !redsCleared_) {
    clearGroupAt(cell);
    floatScore("+3");
    redsCleared_ = true;
    nextInstruction();
    dropBlocks();  // the two greens on top drop beside the third; the yellow stays
    play(g_.blockSound);
  } else if (color == BlockColor::Green && redsCleared_) {
    clearGroupAt(cell);
    dropBlocks();
    floatScore("+3");
    play(g_.blockSound);
    endScene("howtoplay2");
  }
}

}  // namespace dolve
