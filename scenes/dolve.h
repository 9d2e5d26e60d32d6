#pragma once
/// The game screen of each mode ("dolve", "dolve-timed", "dolve-speed"): one design, read
/// from the mode's row of the table of modes.

#include <memory>
#include <optional>

#include "app/globals.h"
#include "app/modes.h"
#include "board/board.h"
#include "engine/scene.h"

namespace dolve {

class GameScreen : public engine::Scene {
 public:
  GameScreen(engine::Engine& engine, Globals& globals, const ModeRules& rules);

  void create() override;
  void willShow() override;
  void didShow() override;
  void didHide() override;

  Board& board() { return *board_; }
  const ModeRules& rules() const { return rules_; }

 private:
  Globals& g_;
  const ModeRules& rules_;
  std::unique_ptr<Board> board_;
};

}  // namespace dolve
