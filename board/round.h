#pragma once
/// One round on a game screen: its state, its scoring, what it spends and when it ends. The
/// mode's row of the table of modes decides what differs.

#include <memory>
#include <optional>
#include <string>
#include <vector>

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

/// A palette colour's field.
struct Swatch : engine::UserData {
  std::string colorname;
  void describe(nlohmann::json& fields) const override { fields["colorname"] = colorname; }
};

/// The layers of the game screen that the power-ups slide.
struct PaintLayers {
  engine::Group* topGroup = nullptr;
  engine::Group* bottomGroup = nullptr;
  engine::Group* paintGroup = nullptr;
  engine::Group* paintTopGroup = nullptr;
  engine::Rect* paintBackground = nullptr;
};

class Round {
 public:
  Round(engine::Scene& scene, Globals& g, const ModeRules& rules, Board& board, Hud& hud, engine::Group& labels);

  // Round state, reset at every create.
  int movesLeft = 20;
  int timeLeft = 60;
  bool clockRunning = true;
  engine::TimerId tickTimer;
  int levelPoints = 0, levelTarget = 5;
  double levelSeconds = 15;
  bool applyShrink = true;
  bool extendUsed = false;
  bool extendBonusGiven = false;
  bool paintMode = false, paintColorChosen = false;
  std::optional<std::string> paintColor;

  PowerUpButton extend, paint;
  PaintLayers layers;

  /// True until the round's budget is spent.
  bool running() const;
  /// Scores a cleared group of n blocks (three or more).
  void doScore(int n);
  /// Moves mode: spends one move, shows the rest, ends the round at 0.
  void doMoves();
  /// Timed mode: the clock tick, every 1000 ms; a tick while paused is lost.
  void doTime();
  /// Timed mode: shows timeLeft and places it.
  void formatTime();
  /// Speed mode: finishes the level; the blocks grow back and the next level needs a point more.
  void levelUp();
  /// Speed mode: shows the level and places it.
  void formatLevel();
  /// Speed mode, every frame: the blocks shrink while the board accepts input.
  void shrinkStep();
  /// Opens "endgame" after the mode's delay; the round has already locked the board.
  void endGame();

  // The power-ups.

  /// The extend button's touch handler.
  void extendListener(const engine::TouchEvent& e);
  /// Uses extend: the mode's budget grows, once per round.
  void doExtend();
  /// The paint button's touch handler: opens the palette.
  void paintListener(const engine::TouchEvent& e);
  /// A palette colour's touch handler: selects or deselects it.
  void doPaint(const engine::TouchEvent& e);
  /// Repaints a touched block with the chosen colour, then closes the palette.
  void changeColor(engine::DisplayObject& block);
  /// Closes the palette.
  void endPaint();
  /// The touch handler of the near-transparent background: a touch that ends off the palette.
  void paintBgListener(const engine::TouchEvent& e);
  /// True once the round has ended; it ends exactly once.
  bool ended() const { return ended_; }

  /// Changes a stock value the four ways at once: globals, the count text, the record, the file.
  void setStock(int Globals::*stock, int Records::*record, PowerUpButton& button, int value);
  /// A floating gain label at (x, y).
  void gain(const std::string& text, float x, float y);

 private:
  void award(bool paintAward);
  void slide(engine::DisplayObject* layer, std::optional<float> x, std::optional<float> y);
  void click();
  /// Tweens every block image to scale s; the per-frame shrink writes again when one ends.
  void growImagesTo(float s);

  engine::Scene& scene_;
  Globals& g_;
  const ModeRules& rules_;
  Board& board_;
  Hud& hud_;
  engine::Group& labels_;
  bool ended_ = false;
  int regrowBatch_ = 0;
  std::vector<engine::TweenId> regrowTweens_;
};

}  // namespace dolve
