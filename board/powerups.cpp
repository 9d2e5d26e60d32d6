// The two power-ups of the bottom bar. Extend gives the round more of its budget once per
// round; paint recolours one block with a colour picked from the palette, as often as the
// stock allows. Both ignore a touch as a whole while a block is held. The screen owns the
// buttons and the palette; these handlers decide and tell it what to show.

#include "app/widgets.h"
#include "board/round.h"
#include "engine/engine.h"

namespace dolve {

void Round::click() { g_.play(scene_.engine(), g_.clickSound); }

void Round::extendListener(const engine::TouchEvent& e) {
  if (board_.selectedBlock() || !e.target) return;
  engine::DisplayObject& button = *e.target;
  if (e.phase == engine::TouchEvent::Phase::Began) {
    if (!extendUsed_) {
      showPressed(button, true);
      if (g_.soundEnabled)
        scene_.engine().play(!board_.boardReady() || g_.totalExtend <= 0 ? g_.clickSound : g_.extendSound);
    } else if (!board_.boardReady()) {
      // A used extend answers only while the board is busy or paused.
      showPressed(button, true);
      click();
    }
  } else if (e.phase == engine::TouchEvent::Phase::Cancelled) {
    showPressed(button, false);
  } else if (e.phase == engine::TouchEvent::Phase::Ended) {
    showPressed(button, false);
    if (board_.boardReady() && !extendUsed_ && g_.totalExtend > 0) doExtend();
  }
}

void Round::doExtend() {
  g_.analyticsEvent("Use Extend");
  gain(extendGain(rules_), layout_.budgetGain);
  powerUps_.showAvailable(PowerUp::Extend, false);
  setStock(PowerUp::Extend, g_.totalExtend - 1);
  extendUsed_ = true;
  switch (rules_.budget) {
    case Budget::Moves:
      // One more than the gain, as doMoves spends one and shows the new count.
      movesLeft_ += rules_.extendAmount + 1;
      doMoves();
      break;
    case Budget::Time:
      timeLeft_ += rules_.extendAmount;
      formatTime();
      break;
    case Budget::Shrink:
      // The shrink of that many seconds (of 60 frames) back, not capped at full size; the
      // blocks themselves stop growing at full size and wait there.
      board_.imageScale += 1.0 / (levelSeconds_ * 60) * (rules_.extendAmount * 60);
      growImagesTo(board_.shownScale());
      break;
  }
  settled();
}

void Round::paintListener(const engine::TouchEvent& e) {
  if (board_.selectedBlock() || !e.target) return;
  if (e.phase == engine::TouchEvent::Phase::Began) {
    showPressed(*e.target, true);
    click();
  } else if (e.phase == engine::TouchEvent::Phase::Cancelled) {
    showPressed(*e.target, false);
  } else if (e.phase == engine::TouchEvent::Phase::Ended) {
    showPressed(*e.target, false);
    if (!board_.boardReady() || g_.totalPaint <= 0) return;
    powerUps_.openPalette();
    board_.setPaintMode(true);
    hideBand();  // the board it covers is the one to paint
  }
}

void Round::doPaint(const engine::TouchEvent& e) {
  if (e.phase == engine::TouchEvent::Phase::Began) return click();
  if (e.phase != engine::TouchEvent::Phase::Ended || !e.target) return;
  // Only a palette colour carries a swatch; anything else is refused.
  const Swatch* swatch = e.target->data<Swatch>();
  if (!swatch || e.target->kind() != engine::DisplayObject::Kind::Sprite) return;
  if (paintColor_ != swatch->colorname) {
    paintColorChosen_ = true;
    paintColor_ = swatch->colorname;
  } else {
    paintColorChosen_ = false;
    paintColor_.reset();
  }
  powerUps_.showSelected(paintColor_);
}

void Round::changeColor(engine::DisplayObject& block) {
  Block* info = Board::blockOf(block);
  // The palette names its colours, as it shows them.
  if (info && paintColor_ && info->color != colorOfName(*paintColor_)) {
    g_.analyticsEvent("Use Paint");
    board_.repaint(block, *paintColor_);
    setStock(PowerUp::Paint, g_.totalPaint - 1);
    if (g_.totalPaint <= 0) powerUps_.showAvailable(PowerUp::Paint, false);
    if (g_.soundEnabled) scene_.engine().play(g_.bloopSound);
    // A paint costs a move in moves mode, so the last move can be spent painting.
    if (rules_.clearCostsMove) doMoves();
  }
  endPaint();
  endIfDead();
  settled();
}

void Round::endPaint() {
  powerUps_.closePalette();
  paintColor_.reset();
  paintColorChosen_ = false;
  board_.setPaintMode(false);
}

void Round::paintBgListener(const engine::TouchEvent& e) {
  if (e.phase == engine::TouchEvent::Phase::Ended) leavePaintMode();
}

void Round::leavePaintMode() {
  if (!paintMode()) return;
  endPaint();
  endIfDead();  // still dead: the band comes back
}

}  // namespace dolve
