#include "scenes/dolve.h"

#include <cmath>

#include "engine/engine.h"

namespace dolve {

GameScreen::GameScreen(engine::Engine& engine, Globals& globals, const ModeRules& rules)
    : Scene(engine), g_(globals), rules_(rules) {}

void GameScreen::create() {
  // Two screens made in the same second of clock time start with the same board.
  engine().random().seed(static_cast<std::uint64_t>(std::floor(engine().now() / 1000)));
  board_ = std::make_unique<Board>(*this, g_, rules_, view());
  board_->boardReady = true;
  board_->firstShow = true;
}

void GameScreen::willShow() {
  // The first fill: column by column, top to bottom, hidden until they pop in.
  for (int col = 0; col < g_.cols; ++col)
    for (int row = 0; row < g_.rows; ++row)
      board_->addBlock(col, row, static_cast<float>(col) * g_.spacing, static_cast<float>(row) * g_.spacing);
}

void GameScreen::didShow() {
  after(1, [this] { board_->showBlocks(); });
}

void GameScreen::didHide() { discard(); }

}  // namespace dolve
