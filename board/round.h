#pragma once
/// One round on a game screen: its state, the path of a move (move.cpp), its scoring, what it
/// spends and when it ends (round.cpp), and the power-ups (powerups.cpp). The mode's row of
/// the table of modes decides what differs. The game screen calls the round; the round drives
/// the board and tells the HUD and the power-up bar what to show.

#include <optional>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/modes.h"
#include "board/board.h"
#include "board/hud.h"
#include "board/layout.h"
#include "board/power_up_view.h"
#include "board/recorder.h"
#include "board/saved_round.h"
#include "engine/scene.h"

namespace dolve {

class Round {
 public:
  /// labels: the layer above everything that holds the floating gains.
  Round(engine::Scene& scene, Globals& g, const ModeRules& rules, const GameLayout& layout, Board& board, Hud& hud,
        PowerUpView& powerUps, engine::Group& labels);

  /// Speed mode: the points the first level needs, the seconds a level's blocks take to shrink
  /// away, and the scale at which they are gone.
  static constexpr int firstLevelTarget = 5;
  static constexpr double secondsPerLevel = 15;
  static constexpr double shrunkAway = 0.01;
  /// The score (in speed mode the level) that earns the round's extend award.
  static constexpr int extendAwardScore = 200;

  // The round's state, as the screen and the tests read it; only the round writes it.
  int movesLeft() const { return movesLeft_; }
  int timeLeft() const { return timeLeft_; }
  bool clockRunning() const { return clockRunning_; }
  int levelPoints() const { return levelPoints_; }
  int levelTarget() const { return levelTarget_; }
  bool applyShrink() const { return applyShrink_; }
  bool extendUsed() const { return extendUsed_; }
  /// Timed mode: the clock time of the next tick.
  double nextTickAt() const { return nextTickAt_; }
  /// The palette is open (the board keeps the flag: it decides what a touch on a block is).
  bool paintMode() const { return board_.paintMode(); }
  bool paintColorChosen() const { return paintColorChosen_; }
  const std::optional<std::string>& paintColor() const { return paintColor_; }

  /// Hears every move that has settled (and a used extend): the round can be kept as it stands.
  std::function<void()> onSettled;

  /// The round as it stands, to be kept.
  SavedRound saved() const;
  /// Takes a kept round's state and shows it (the board's blocks are placed by the screen).
  void restore(const SavedRound& saved);
  /// Timed mode: starts the clock's ticks, the first in firstMs, then every 1000 ms.
  void startClock(double firstMs);
  /// Timed mode: stops the clock's ticks (the screen is hidden).
  void stopClock();

  // The round's course.

  /// True until the round's budget is spent.
  bool running() const;
  /// True once the round has ended; it ends exactly once.
  bool ended() const { return board_.ended(); }
  /// Pauses a round whose board is idle; false (nothing changes) otherwise.
  bool pause();
  /// Resumes a paused round.
  bool resume();
  /// The player left (focus lost, minimised) while a move was under way: the clock stops now,
  /// the move finishes, and onPauseAtRest then asks the screen to pause.
  void pauseAtRest();
  /// Hears that a move the player left has settled: the screen pauses the round.
  std::function<void()> onPauseAtRest;

  // A move (move.cpp).

  /// Pops in the blocks that wait hidden (the first fill, a refill); a board that is left
  /// without a move then ends the round.
  void showBlocks();
  /// The screen-wide touch handler.
  void touchListener(const engine::TouchEvent& e);
  /// The per-frame callback: the drag, then in speed mode the shrink.
  void gameLoop();
  /// True while gameLoop has work: a block is held, or speed mode's blocks are shrinking. A
  /// board at rest or paused needs no frames.
  bool gameLoopBusy() const;

  // Scoring and the modes (round.cpp).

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
  /// Speed mode, every frame: the blocks shrink while the board takes touches.
  void shrinkStep();
  /// Ends the round: the board locks for good and "endgame" opens after the mode's delay.
  /// Ends the round; "endgame" opens after the mode's delay, or after delayMs when given.
  void endGame(double delayMs = -1);
  /// The record the round's end completes.
  void recordInto(RoundRecorder& recorder) { recorder_ = &recorder; }

  // The power-ups (powerups.cpp).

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
  /// Closes an open palette without painting, as a tap on the background does.
  void leavePaintMode();

 private:
  friend struct RoundProbe;  // tests shorten a round through it

  // Round state, reset at every create.
  int movesLeft_ = 0;  ///< the mode's startBudget in moves mode
  int timeLeft_ = 0;   ///< the mode's startBudget in timed mode
  bool clockRunning_ = true;
  engine::TimerId tickTimer_;
  int levelPoints_ = 0, levelTarget_ = firstLevelTarget;
  double levelSeconds_ = secondsPerLevel;
  bool applyShrink_ = true;
  bool extendUsed_ = false;
  bool extendBonusGiven_ = false;
  bool pauseAtRest_ = false;  ///< left mid-move: pause once the board is at rest
  bool paintColorChosen_ = false;
  std::optional<std::string> paintColor_;
  /// Timed mode: the clock time of the next tick.
  double nextTickAt_ = 0;

  // The steps of a move, in the order they run (move.cpp).
  void removeItems(const std::vector<engine::Ref<engine::DisplayObject>>& group);
  void checkCollision(engine::DisplayObject& held, Cell target);
  void settle();
  /// The move has settled: tells onSettled, unless the round is over.
  void settled();
  /// The board may have come to rest: a pause asked for meanwhile is made now.
  void atRest();
  /// Ends the round when its board is ready but no move can change it and no paint is left;
  /// with paint in stock, says that only a paint can open it.
  void endIfDead();
  /// The dark band across the board with its words; kept in deadBand_.
  void showBand(const std::string& line);
  void hideBand();

  void setStock(PowerUp p, int value);
  void award(PowerUp p);
  void gain(const std::string& text, Point at);
  void click();
  /// Tweens every block image to scale s; the per-frame shrink writes again when it ends.
  void growImagesTo(float s);

  engine::Scene& scene_;
  Globals& g_;
  const ModeRules& rules_;
  const GameLayout& layout_;
  Board& board_;
  Hud& hud_;
  PowerUpView& powerUps_;
  engine::Group& labels_;
  engine::Ref<engine::Group> deadBand_;
  RoundRecorder* recorder_ = nullptr;
};

}  // namespace dolve
