// The round's budget and score: what a clear is worth, what each mode spends, its levels, and
// the one way a round ends.

#include "board/round.h"

#include <algorithm>

#include "board/rules.h"
#include "engine/engine.h"

namespace dolve {

namespace {
constexpr double deadBoardHoldMs = 1750;  // 250 ms of fade-in, then 1.5 s to read the band
}  // namespace

Round::Round(engine::Scene& scene, Globals& g, const ModeRules& rules, const GameLayout& layout, Board& board, Hud& hud,
             PowerUpView& powerUps, engine::Group& labels)
    : scene_(scene),
      g_(g),
      rules_(rules),
      layout_(layout),
      board_(board),
      hud_(hud),
      powerUps_(powerUps),
      labels_(labels) {
  if (rules.budget == Budget::Moves) movesLeft_ = rules.startBudget;
  if (rules.budget == Budget::Time) timeLeft_ = rules.startBudget;
}

bool Round::running() const {
  switch (rules_.budget) {
    case Budget::Moves:
      return movesLeft_ > 0;
    case Budget::Time:
      return timeLeft_ > 0;
    case Budget::Shrink:
      return board_.imageScale > shrunkAway;
  }
  return false;
}

bool Round::pause() {
  if (!board_.pause()) return false;
  clockRunning_ = false;
  hideBand();  // it would lie over the pause menu; it comes back with the board
  return true;
}

void Round::pauseAtRest() {
  if (ended() || board_.paused()) return;
  // From the moment the player left: the ticks meanwhile are lost, as in a pause.
  clockRunning_ = false;
  pauseAtRest_ = true;
}

void Round::atRest() {
  if (!pauseAtRest_ || ended() || board_.state() != BoardLock::State::Idle) return;
  pauseAtRest_ = false;
  if (onPauseAtRest) onPauseAtRest();
}

bool Round::resume() {
  if (!board_.resume()) return false;
  clockRunning_ = true;
  endIfDead();
  return true;
}

void Round::gain(const std::string& text, Point at) { showGain(scene_.engine(), g_, labels_, text, at.x, at.y); }

void Round::setStock(PowerUp p, int value) {
  // The stock and the count beside the button; the records take it with the board it goes with
  // when the round is next kept (or counted).
  if (p == PowerUp::Paint)
    g_.changeStock(value, g_.totalExtend);
  else
    g_.changeStock(g_.totalPaint, value);
  powerUps_.showCount(p, value);
}

void Round::doScore(int n) {
  int p = pointsFor(n);
  gain("+" + std::to_string(p), layout_.scoreGain);
  if (rules_.budget == Budget::Shrink) {
    levelPoints_ += p;
    if (levelPoints_ >= levelTarget_)
      levelUp();
    else
      hud_.setScore(std::to_string(levelPoints_) + " / " + std::to_string(levelTarget_));
  } else {
    g_.totalScore += p;
    hud_.setScore(std::to_string(g_.totalScore));
  }

  if (n >= 10) {
    award(PowerUp::Paint);
  } else if (g_.soundEnabled) {
    scene_.engine().play(g_.blockSound);
  }
  // The level stands in totalScore in speed mode, so there the award needs level 200.
  if (!extendBonusGiven_ && g_.totalScore >= extendAwardScore) {
    extendBonusGiven_ = true;
    award(PowerUp::Extend);
  }
}

void Round::award(PowerUp p) {
  engine::Engine& engine = scene_.engine();
  if (p == PowerUp::Paint) {
    setStock(p, raisedStock(g_.totalPaint, 1));
    gain("+1", layout_.paintGain);
  } else {
    setStock(p, raisedStock(g_.totalExtend, 1));
    gain("+1", layout_.extendGain);
  }
  if (g_.vibrateEnabled) engine.vibrate();
  // Once extend has been used its button stays unavailable for the rest of the round.
  if (p == PowerUp::Paint || !extendUsed_) powerUps_.showAvailable(p, true);
  if (g_.soundEnabled) engine.play(g_.bonusSound);
}

void Round::doMoves() {
  movesLeft_ -= 1;
  hud_.setBudget(std::to_string(movesLeft_));
  hud_.setBudgetLabel(movesLeft_ == 1 ? "MOVE LEFT" : "MOVES LEFT");
  if (movesLeft_ <= 0) endGame();
}

void Round::stopClock() {
  if (tickTimer_) scene_.engine().clock().cancel(tickTimer_);
  tickTimer_ = {};
}

void Round::startClock(double firstMs) {
  nextTickAt_ = scene_.engine().now() + firstMs;
  tickTimer_ = scene_.after(firstMs, [this] {
    tickTimer_ = scene_.every(1000, [this] { doTime(); });
    doTime();
  });
}

void Round::doTime() {
  nextTickAt_ = scene_.engine().now() + 1000;
  if (!clockRunning_) return;
  timeLeft_ -= 1;
  formatTime();
  if (timeLeft_ <= 0) {
    // The clock stops with the round, so it never shows less than zero.
    clockRunning_ = false;
    endGame();
  }
}

SavedRound Round::saved() const {
  SavedRound s;
  s.mode = rules_.mode;
  Grid grid = board_.grid();
  for (int row = 0; row < grid.rows(); ++row) {
    std::string line;
    for (int col = 0; col < grid.cols(); ++col) line += letterOf(colorName(grid.at({col, row})));
    s.rows.push_back(line);
  }
  s.generator = board_.generatorState();
  s.score = g_.totalScore;
  s.bestCombo = g_.bestCombo;
  s.movesLeft = movesLeft_;
  s.timeLeft = timeLeft_;
  s.msToTick = std::clamp(nextTickAt_ - scene_.engine().now(), 0.0, 1000.0);
  s.levelPoints = levelPoints_;
  s.levelTarget = levelTarget_;
  s.levelSeconds = levelSeconds_;
  s.imageScale = board_.imageScale;
  s.extendUsed = extendUsed_;
  s.extendBonusGiven = extendBonusGiven_;
  if (recorder_ && !recorder_->finished()) s.record = recorder_->sofar(g_.totalScore);
  s.id = g_.roundId;
  return s;
}

void Round::restore(const SavedRound& s) {
  g_.totalScore = s.score;
  g_.bestCombo = s.bestCombo;
  movesLeft_ = s.movesLeft;
  timeLeft_ = s.timeLeft;
  levelPoints_ = s.levelPoints;
  levelTarget_ = s.levelTarget;
  levelSeconds_ = s.levelSeconds;
  board_.imageScale = s.imageScale;
  extendUsed_ = s.extendUsed;
  extendBonusGiven_ = s.extendBonusGiven;
  clockRunning_ = false;  // a kept round comes back paused
  // What the HUD and the power-up bar show for it.
  switch (rules_.budget) {
    case Budget::Moves:
      hud_.setBudget(std::to_string(movesLeft_));
      hud_.setBudgetLabel(movesLeft_ == 1 ? "MOVE LEFT" : "MOVES LEFT");
      hud_.setScore(std::to_string(g_.totalScore));
      break;
    case Budget::Time:
      formatTime();
      hud_.setScore(std::to_string(g_.totalScore));
      break;
    case Budget::Shrink:
      formatLevel();
      hud_.setScore(std::to_string(levelPoints_) + " / " + std::to_string(levelTarget_));
      break;
  }
  if (extendUsed_) powerUps_.showAvailable(PowerUp::Extend, false);
}

void Round::formatTime() { hud_.setBudget(std::to_string(timeLeft_)); }

void Round::formatLevel() { hud_.setBudget(std::to_string(g_.totalScore)); }

void Round::growImagesTo(float s) {
  applyShrink_ = false;
  // A later regrow (a level-up, then extend) takes over from an earlier one still under way,
  // whose completions then never run: only the latest hands the images back to the shrink.
  auto& tweens = scene_.engine().tweens();
  for (auto& child : board_.blockGroup().children())
    tweens.to(
        Board::imageOf(*child),
        engine::TweenDef().toScale(s).over(300).ease(engine::Easing::OutExpo).then([this] { applyShrink_ = true; }));
}

void Round::levelUp() {
  board_.imageScale = 1;
  growImagesTo(1);
  levelTarget_ += 1;
  levelPoints_ = 0;
  hud_.setScore("0 / " + std::to_string(levelTarget_));
  g_.totalScore += 1;
  formatLevel();
  gain("+1", layout_.budgetGain);
  if (g_.soundEnabled) scene_.engine().play(g_.levelSound);
}

void Round::shrinkStep() {
  // The shrink is speed mode's clock: it stands while the round waits for a pause.
  if (!board_.boardReady() || !clockRunning_) return;
  board_.imageScale -= 1.0 / (levelSeconds_ * 60);
  if (applyShrink_ && board_.imageScale > shrunkAway) {
    float s = board_.shownScale();
    for (auto& child : board_.blockGroup().children()) Board::imageOf(*child).setScale(s);
  }
  if (board_.imageScale <= shrunkAway) endGame();
}

void Round::endIfDead() {
  if (ended() || !board_.boardReady() || anyMoveLeft(board_.grid())) return;
  // A paint can open a dead board, so with paint in stock the round goes on, and says so.
  if (g_.totalPaint > 0) {
    if (!paintMode()) showBand("Only a paint can open the board");
    return;
  }
  hideBand();
  showBand({});
  // Our own end, so our own timing: the band's fade-in, then long enough to read it, the
  // board standing still meanwhile.
  endGame(deadBoardHoldMs);
}

void Round::showBand(const std::string& line) {
  if (deadBand_) return;
  // A dark band across the board with the reason on it.
  engine::Group& banner = labels_.addGroup();
  banner.setPosition(layout_.boardCentre.x, layout_.boardCentre.y);
  engine::Rect& band = banner.addRect(layout_.w, line.empty() ? 110 : 150, {0, 0, 0, 1});
  band.alpha = 0.75f;
  engine::Text& title =
      banner.addText("NO MORE MOVES", {g_.theme.gameScoreFont, 48, 0, engine::TextStyle::Align::Center});
  if (!line.empty()) {
    title.y = -22;
    engine::Text& second = banner.addText(line, {g_.theme.copyFontFace, 28, 0, engine::TextStyle::Align::Center});
    second.y = 36;
    // Across a narrow screen it shrinks to fit.
    float room = layout_.w - 24;
    if (second.size().width > room) second.setScale(room / second.size().width);
  }
  banner.alpha = 0;
  banner.setScale(0.8f);
  scene_.engine().tweens().to(banner, engine::TweenDef().toAlpha(1).toScale(1).over(250).ease(engine::Easing::OutExpo));
  deadBand_ = engine::Ref<engine::Group>(banner);
}

void Round::hideBand() {
  if (engine::Group* band = deadBand_.get()) band->removeSelf();
  deadBand_.reset();
}

void Round::endGame(double delayMs) {
  if (ended()) return;
  // The clock stops with the round, however it ended.
  clockRunning_ = false;
  board_.endRound();
  if (recorder_) recorder_->finish(g_.totalScore);
  scene_.after(delayMs >= 0 ? delayMs : rules_.endDelay, [this] { scene_.engine().scenes().open("endgame"); });
}

}  // namespace dolve
