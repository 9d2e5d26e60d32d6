#pragma once
/// One round on a game screen: its state, its scoring, what it spends and when it ends. The
/// mode's row of the table of modes decides what differs.

#include <memory>
#include <optional>
#include <string>

#include "app/globals.h"
#include "app/modes.h"
#include "board/board.h"
#include "board/hud.h"
#include "engine/scene.h"

namespace dolve {

/// A power-up button of the bottom bar with its stock count.
struct PowerUpButton {
  engine::Ref<engine::Sprite> button;
  engine::Ref<engine::Text> count;
};

class Round {
 public:
  Round(engine::Scene& scene, Globals& g, const ModeRules& rules, Board& board, Hud& hud, engine::Group& labels);

  // Round state, reset at every create.
  int movesLeft = 20;
  int timeLeft = 60;
  bool clockRunning = true;
  int levelPoints = 0, levelTarget = 5;
  double levelSeconds = 15;
  bool applyShrink = true;
  bool extendUsed = false;
  bool extendBonusGiven = false;
  bool paintMode = false, paintColorChosen = false;
  std::optional<std::string> paintColor;

  PowerUpButton extend, paint;

  /// True until the round's budget is spent.
  bool running() const;
  /// Scores a cleared group of n blocks (three or more).
  void doScore(int n);
  /// Moves mode: spends one move, shows the rest, ends the round at 0.
  void doMoves();
  /// Opens "endgame" after the mode's delay; the round has already locked the board.
  void endGame();
  /// True once the round has ended; it ends exactly once.
  bool ended() const { return ended_; }

  /// Changes a stock value the four ways at once: globals, the count text, the record, the file.
  void setStock(int Globals::*stock, int Records::*record, PowerUpButton& button, int value);
  /// A floating gain label at (x, y).
  void gain(const std::string& text, float x, float y);

 private:
  void award(bool paintAward);

  engine::Scene& scene_;
  Globals& g_;
  const ModeRules& rules_;
  Board& board_;
  Hud& hud_;
  engine::Group& labels_;
  bool ended_ = false;
};

}  // namespace dolve
