// The moving half of the board: picking blocks up, dragging, matching a tap, mixing a drag,
// and the collapse with its refill. boardReady is the one lock: false from the end of a touch
// that starts a move until the move has resolved.

#include <algorithm>
#include <cmath>

#include "board/board.h"
#include "board/rules.h"
#include "engine/engine.h"

namespace dolve {

namespace {
constexpr float dragThreshold = 20;  // units the finger must move before a touch is a drag
constexpr double fallMs = 350;
}  // namespace

void Board::setImageTint(engine::DisplayObject& block, float grey) { imageOf(block).setTint(grey, grey, grey); }

void Board::blockListener(const engine::TouchEvent& e) {
  engine::DisplayObject& block = *e.target;
  if (e.phase == engine::TouchEvent::Phase::Began) {
    if (!boardReady) return;
    if (paintMode()) {
      // No block is picked up while the palette is open.
      if (paintColorChosen()) changeColor(block);
      return;
    }
    Block* info = blockOf(block);
    if (!info) return;
    selectedBlock = engine::Ref<engine::DisplayObject>(block);
    info->xStart = block.x;
    info->yStart = block.y;
    block.toFront();
    setImageTint(block, 0.7f);
  } else if (e.phase == engine::TouchEvent::Phase::Ended || e.phase == engine::TouchEvent::Phase::Cancelled) {
    setImageTint(block, 1);
  }
}

void Board::touchListener(const engine::TouchEvent& e) {
  using Phase = engine::TouchEvent::Phase;
  if (e.phase == Phase::Began) {
    touchPoint = {e.x, e.y, e.xStart, e.yStart};
    return;
  }
  if (e.phase == Phase::Moved) {
    touchPoint.x = e.x, touchPoint.y = e.y;
    return;
  }
  touchPoint.x = e.x, touchPoint.y = e.y;
  engine::DisplayObject* held = selectedBlock.get();
  if (!held) return;
  // The block under the finger was untinted by its own handler; the held one may lie elsewhere.
  setImageTint(*held, 1);
  if (!boardReady || e.phase == Phase::Cancelled) {
    // The round ran out while the block was held, or the platform took the touch away: it
    // goes back to its place, untinted, nothing is judged and nothing is left held.
    if (isDragging) putBack(*held);
    setImageTint(*held, 1);
    isDragging = false;
    dragDirection.clear();
    selectedBlock.reset();
    return;
  }
  boardReady = false;
  if (isDragging) {
    checkCollision(*held);
  } else {
    findNeighbors(*held);
    scene_.after(1, [this] { removeItems(); });
  }
  isDragging = false;
  dragDirection.clear();
  selectedBlock.reset();
}

void Board::dragStep() {
  engine::DisplayObject* held = selectedBlock.get();
  if (!held) return;
  Block* info = blockOf(*held);
  float dx = touchPoint.x - touchPoint.xStart, dy = touchPoint.y - touchPoint.yStart;
  if (!isDragging) {
    if (std::abs(dx) > dragThreshold)
      dragDirection = "horz", isDragging = true;
    else if (std::abs(dy) > dragThreshold)
      dragDirection = "vert", isDragging = true;
    if (isDragging) {
      // The drag works from the cell the block belongs to, so it never targets a row it is
      // only passing through and a rejected block goes back to its cell. A block still
      // falling from the last collapse, or picked up while it fell, is taken over here.
      auto& tweens = scene_.engine().tweens();
      if (info->fall) tweens.cancel(info->fall);
      info->fall = {};
      info->xStart = static_cast<float>(info->col) * g_.spacing;
      info->yStart = static_cast<float>(info->row) * g_.spacing;
    }
  }
  float s = g_.spacing;
  if (dragDirection == "horz") {
    held->x = std::clamp(info->xStart + dx, info->xStart - s, info->xStart + s);
    held->y = info->yStart;
  } else if (dragDirection == "vert") {
    held->x = info->xStart;
    held->y = std::clamp(info->yStart + dy, info->yStart - s, info->yStart + s);
  }
}

void Board::findNeighbors(engine::DisplayObject& block) {
  Block* b = blockOf(block);
  if (!b) return;
  for (Cell c : groupAt(grid(), {b->col, b->row}))
    if (engine::DisplayObject* member = blockAt(c.col, c.row)) tripletArray.emplace_back(*member);
}

void Board::removeItems() {
  int n = static_cast<int>(tripletArray.size());
  if (n >= 3) {
    if (roundRunning()) {
      for (auto& r : tripletArray)
        if (auto* b = r.get()) b->removeSelf();
      groupCleared(n);
      collapseStack();
    }
    // Once the round has run out the group stays and the board stays locked.
  } else {
    // A single or a pair: nothing happens but the board is free again, unless the round ran
    // out meanwhile. The held block may have been falling when it was touched; it settles in
    // its cell.
    unlock();
  }
  if (g_.bestCombo < n) g_.bestCombo = n;
  tripletArray.clear();
}

void Board::putBack(engine::DisplayObject& block) {
  Block* info = blockOf(block);
  block.x = info->xStart;
  block.y = info->yStart;
  setImageTint(block, 1);
}

void Board::checkCollision(engine::DisplayObject& held) {
  Block* h = blockOf(held);
  // No mix: the block jumps back and the board is free again at once.
  auto reject = [&] {
    putBack(held);
    unlock();
  };
  int c = static_cast<int>(g_.mathRound(held.x / g_.spacing, 0));
  int r = static_cast<int>(g_.mathRound(held.y / g_.spacing, 0));
  if (c < 0 || c >= g_.cols || r < 0 || r >= g_.rows) return reject();
  engine::DisplayObject* target = blockAt(c, r);
  if (!target) return reject();
  auto mixed = mixAt(grid(), {h->col, h->row}, {c, r});
  if (!mixed) return reject();  // also the block's own cell
  held.x = target->x;
  held.y = target->y;
  target->removeSelf();
  h->colorname = *mixed;
  h->name = cellName(c, r);
  h->col = c;
  h->row = r;
  dolveBlock(held);
}

void Board::dolveBlock(engine::DisplayObject& held) {
  Block* h = blockOf(held);
  engine::DisplayObject& mixed = makeBlock(colorNamed(h->colorname), h->col, h->row, held.x, held.y);
  // The mixed block appears at full size at once, without a pop-in.
  mixed.setScale(blockScale());
  if (rules_.blockIsGroup) imageOf(mixed).setScale(static_cast<float>(imageScale));
  held.removeSelf();
  collapseStack();
}

void Board::collapseStack() {
  // Which block lands where, column by column and top to bottom within a column.
  const Collapse fall = collapse(grid());
  std::vector<engine::DisplayObject*> landing;
  for (const Fall& f : fall.falls) landing.push_back(blockAt(f.from.col, f.from.row));
  for (std::size_t i = 0; i < landing.size(); ++i) {
    Block* b = blockOf(*landing[i]);
    const Cell to = fall.falls[i].to;
    b->col = to.col;
    b->row = to.row;
    b->name = cellName(to.col, to.row);
  }
  auto& tweens = scene_.engine().tweens();
  for (auto& child : blockGroup_->children()) {
    Block* b = blockOf(*child);
    if (!b) continue;
    // Every block gets the tween, those that stay put too.
    if (b->fall) tweens.cancel(b->fall);
    b->fall = tweens.to(
        *child,
        engine::TweenDef().toY(static_cast<float>(b->row) * g_.spacing).over(fallMs).ease(engine::Easing::OutBounce));
  }
  if (roundRunning()) {
    // New blocks are made hidden straight in the emptied cells; they do not fall in.
    for (Cell c : fall.emptied)
      addBlock(c.col, c.row, static_cast<float>(c.col) * g_.spacing, static_cast<float>(c.row) * g_.spacing);
    scene_.after(rules_.showBlocksDelay, [this] { showBlocks(); });
  }
  // Once the round is over nothing is refilled and the board stays locked.
}

engine::DisplayObject& Board::repaint(engine::DisplayObject& block, const std::string& colorname) {
  Block* old = blockOf(block);
  // In its cell, even if the old block was still falling into it.
  engine::DisplayObject& fresh =
      makeBlock(setColor(colorname), old->col, old->row, static_cast<float>(old->col) * g_.spacing,
                static_cast<float>(old->row) * g_.spacing);
  fresh.visible = false;
  fresh.setScale(0);
  if (rules_.blockIsGroup) imageOf(fresh).setScale(static_cast<float>(imageScale));
  block.removeSelf();
  // The cell keeps exactly one block throughout: no collapse, no refill, no matching.
  fresh.visible = true;
  scene_.engine().tweens().to(fresh, engine::TweenDef().toScale(blockScale()).over(400).ease(engine::Easing::OutExpo));
  return fresh;
}

}  // namespace dolve
