// The two power-ups of the bottom bar. Extend gives the round more of its budget once per
// round; paint recolours one block with a colour picked from the palette, as often as the
// stock allows. Both ignore a touch as a whole while a block is held.

#include "app/widgets.h"
#include "board/round.h"
#include "engine/engine.h"

namespace dolve {

void Round::click() { g_.play(scene_.engine(), g_.clickSound); }

void Round::slide(engine::DisplayObject* layer, std::optional<float> x, std::optional<float> y) {
  if (layer) slideTo(scene_.engine(), *layer, x, y);
}

void Round::extendListener(const engine::TouchEvent& e) {
  if (board_.selectedBlock) return;
  engine::Sprite* button = extend.button.get();
  if (!button) return;
  if (e.phase == engine::TouchEvent::Phase::Began) {
    if (!extendUsed) {
      button->setTint(0.8f, 0.8f, 0.8f);
      if (g_.soundEnabled)
        scene_.engine().play(!board_.boardReady || g_.totalExtend <= 0 ? g_.clickSound : g_.extendSound);
    } else if (!board_.boardReady) {
      // A used extend answers only while the board is busy or paused.
      button->setTint(0.8f, 0.8f, 0.8f);
      click();
    }
  } else if (e.phase == engine::TouchEvent::Phase::Cancelled) {
    button->setTint(1, 1, 1);
  } else if (e.phase == engine::TouchEvent::Phase::Ended) {
    button->setTint(1, 1, 1);
    if (board_.boardReady && !extendUsed && g_.totalExtend > 0) doExtend();
  }
}

void Round::doExtend() {
  g_.analyticsEvent("Use Extend");
  gain(rules_.extendGain, 45, 140);
  if (auto* b = extend.button.get()) b->setFrame(2);
  setStock(&Globals::totalExtend, &Records::extendItems, extend, g_.totalExtend - 1);
  extendUsed = true;
  switch (rules_.budget) {
    case Budget::Moves:
      // Six on, one spent by doMoves, which also shows the new count: five more in all.
      movesLeft += 6;
      doMoves();
      break;
    case Budget::Time:
      timeLeft += 10;
      formatTime();
      break;
    case Budget::Shrink:
      // The shrink of 600 frames back, not capped at full size.
      board_.imageScale += 1.0 / (levelSeconds * 60) * 600;
      growImagesTo(static_cast<float>(board_.imageScale));
      break;
  }
}

void Round::paintListener(const engine::TouchEvent& e) {
  if (board_.selectedBlock) return;
  engine::Sprite* button = paint.button.get();
  if (!button) return;
  if (e.phase == engine::TouchEvent::Phase::Began) {
    button->setTint(0.8f, 0.8f, 0.8f);
    click();
  } else if (e.phase == engine::TouchEvent::Phase::Cancelled) {
    button->setTint(1, 1, 1);
  } else if (e.phase == engine::TouchEvent::Phase::Ended) {
    button->setTint(1, 1, 1);
    if (!board_.boardReady || g_.totalPaint <= 0) return;
    slide(layers.paintGroup, std::nullopt, g_.h - 70);
    slide(layers.paintTopGroup, std::nullopt, 60.0f);
    slide(layers.topGroup, std::nullopt, -100.0f);
    slide(layers.bottomGroup, std::nullopt, g_.h + 100);
    paintMode = true;
    if (layers.paintBackground) layers.paintBackground->visible = true;
  }
}

void Round::doPaint(const engine::TouchEvent& e) {
  if (e.phase == engine::TouchEvent::Phase::Began) return click();
  if (e.phase != engine::TouchEvent::Phase::Ended || !layers.paintGroup) return;
  if (!e.target || e.target->kind() != engine::DisplayObject::Kind::Sprite) return;
  auto* swatch = static_cast<engine::Sprite*>(e.target);
  const Swatch* data = swatch->data<Swatch>();
  if (!data) return;
  const std::string& colorname = data->colorname;
  if (paintColor != colorname) {
    paintColorChosen = true;
    paintColor = colorname;
    for (auto& child : layers.paintGroup->children())
      if (child->kind() == engine::DisplayObject::Kind::Sprite) static_cast<engine::Sprite&>(*child).setFrame(1);
    swatch->setFrame(2);
  } else {
    paintColorChosen = false;
    paintColor.reset();
    swatch->setFrame(1);
  }
}

void Round::changeColor(engine::DisplayObject& block) {
  Block* info = Board::blockOf(block);
  if (info && paintColor && info->colorname != *paintColor) {
    g_.analyticsEvent("Use Paint");
    board_.repaint(block, *paintColor);
    setStock(&Globals::totalPaint, &Records::paintItems, paint, g_.totalPaint - 1);
    if (g_.totalPaint <= 0)
      if (auto* b = paint.button.get()) b->setFrame(2);
    if (g_.soundEnabled) scene_.engine().play(g_.bloopSound);
    // A paint costs a move in moves mode, so the last move can be spent painting.
    if (rules_.clearCostsMove) doMoves();
  }
  endPaint();
}

void Round::endPaint() {
  slide(layers.paintGroup, std::nullopt, g_.h + 100);
  slide(layers.bottomGroup, std::nullopt, g_.h - 60);
  slide(layers.paintTopGroup, std::nullopt, -100.0f);
  slide(layers.topGroup, std::nullopt, 0.0f);
  if (layers.paintGroup)
    for (auto& child : layers.paintGroup->children())
      if (child->kind() == engine::DisplayObject::Kind::Sprite) static_cast<engine::Sprite&>(*child).setFrame(1);
  paintColor.reset();
  paintMode = false;
  paintColorChosen = false;
}

void Round::paintBgListener(const engine::TouchEvent& e) {
  if (e.phase == engine::TouchEvent::Phase::Ended) endPaint();
}

}  // namespace dolve
