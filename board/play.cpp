// The moving half of the board: picking a block up, the drag, and the steps a move is made of.
// The order of the steps, and what the round decides between them, is in move.cpp.

#include <algorithm>

#include "board/board.h"
#include "engine/engine.h"

namespace dolve {

namespace {
constexpr double fallMs = 350;
constexpr float heldGrey = 0.7f;
}  // namespace

void Board::setImageTint(engine::DisplayObject& block, float grey) { imageOf(block).setTint(grey, grey, grey); }

void Board::blockListener(const engine::TouchEvent& e) {
  engine::DisplayObject& block = *e.target;
  if (e.phase == engine::TouchEvent::Phase::Began) {
    if (lock_.state() != BoardLock::State::Idle) return;
    // No block is picked up while the palette is open: the touch is the palette's.
    if (paintMode_) {
      paintTarget_ = engine::Ref<engine::DisplayObject>(block);
      return;
    }
    Block* info = blockOf(block);
    if (!info || !lock_.pickUp()) return;
    selected_ = engine::Ref<engine::DisplayObject>(block);
    drag_.press({info->col, info->row}, e.xStart, e.yStart);
    block.toFront();
    setImageTint(block, heldGrey);
  } else if (e.phase == engine::TouchEvent::Phase::Ended || e.phase == engine::TouchEvent::Phase::Cancelled) {
    setImageTint(block, 1);
  }
}

engine::DisplayObject* Board::takePaintTarget() {
  engine::DisplayObject* block = paintTarget_.get();
  paintTarget_.reset();
  return block;
}

void Board::dragStep() {
  engine::DisplayObject* held = selected_.get();
  if (!held) return;
  bool wasDragging = drag_.dragging();
  auto at = drag_.step();
  if (!at) return;
  if (!wasDragging) {
    lock_.startDrag();
    // The drag takes over from a collapse tween still under way: the block is carried from
    // its own cell, never from a row it is only passing through.
    Block* info = blockOf(*held);
    if (info->fall) scene_.engine().tweens().cancel(info->fall);
    info->fall = {};
  }
  held->x = at->x;
  held->y = at->y;
}

Board::Release Board::release() {
  engine::DisplayObject* held = selected_.get();
  Release out;
  if (held) {
    // The block under the finger was untinted by its own handler; the held one may lie elsewhere.
    setImageTint(*held, 1);
    if (lock_.release()) {
      out.kind = drag_.dragging() ? Release::Kind::Drag : Release::Kind::Tap;
      out.block = held;
      out.target = drag_.target();
    } else if (drag_.dragging()) {
      // The round ran out while the block was held: it goes back to its place.
      putBack(*held);
    }
  }
  selected_.reset();
  drag_.reset();
  return out;
}

void Board::cancelTouch() {
  if (engine::DisplayObject* held = selected_.get()) {
    if (drag_.dragging()) putBack(*held);
    setImageTint(*held, 1);
  }
  lock_.drop();
  selected_.reset();
  drag_.reset();
}

std::vector<engine::Ref<engine::DisplayObject>> Board::findNeighbors(engine::DisplayObject& block) {
  std::vector<engine::Ref<engine::DisplayObject>> group;
  if (Block* b = blockOf(block))
    for (Cell c : groupAt(grid(), {b->col, b->row}))
      if (engine::DisplayObject* member = blockAt(c.col, c.row)) group.emplace_back(*member);
  return group;
}

void Board::removeBlocks(const std::vector<engine::Ref<engine::DisplayObject>>& blocks) {
  for (auto& r : blocks)
    if (auto* b = r.get()) b->removeSelf();
}

void Board::putBack(engine::DisplayObject& block) {
  Block* info = blockOf(block);
  block.x = cellX(info->col);
  block.y = cellY(info->row);
  setImageTint(block, 1);
}

bool Board::dolveBlock(engine::DisplayObject& held, Cell target) {
  Block* h = blockOf(held);
  if (!grid().contains(target)) return false;
  engine::DisplayObject* other = blockAt(target.col, target.row);
  if (!other) return false;
  auto mixed = mixAt(grid(), {h->col, h->row}, target);
  if (!mixed) return false;  // also the block's own cell
  // The mixed block appears at full size in the target's cell at once, without a pop-in.
  float x = other->x, y = other->y;
  other->removeSelf();
  held.removeSelf();
  engine::DisplayObject& block = makeBlock(colorNamed(colorName(*mixed)), target.col, target.row, x, y);
  block.setScale(blockScale());
  if (rules_.blockIsGroup) imageOf(block).setScale(shownScale());
  return true;
}

std::vector<Cell> Board::collapseStack() {
  // Which block lands where, column by column and top to bottom within a column.
  const Collapse fall = collapse(grid());
  std::vector<engine::DisplayObject*> landing;
  for (const Fall& f : fall.falls) landing.push_back(blockAt(f.from.col, f.from.row));
  std::vector<engine::Ref<engine::DisplayObject>> cells(cells_.size());
  for (std::size_t i = 0; i < landing.size(); ++i) {
    Block* b = blockOf(*landing[i]);
    const Cell to = fall.falls[i].to;
    b->col = to.col;
    b->row = to.row;
    b->name = cellName(to.col, to.row);
    cells[static_cast<std::size_t>(to.row * shape_.cols() + to.col)] = engine::Ref<engine::DisplayObject>(*landing[i]);
  }
  cells_ = std::move(cells);
  auto& tweens = scene_.engine().tweens();
  for (auto& child : blockGroup_->children()) {
    Block* b = blockOf(*child);
    if (!b) continue;
    // Every block gets the tween, those that stay put too.
    if (b->fall) tweens.cancel(b->fall);
    b->fall = tweens.to(*child, engine::TweenDef().toY(cellY(b->row)).over(fallMs).ease(engine::Easing::OutBounce));
  }
  lock_.settle();
  return fall.emptied;
}

engine::DisplayObject& Board::repaint(engine::DisplayObject& block, const std::string& colorname) {
  Block* old = blockOf(block);
  // In its cell, even if the old block was still falling into it.
  engine::DisplayObject& fresh = makeBlock(setColor(colorname), old->col, old->row, cellX(old->col), cellY(old->row));
  fresh.setScale(0);
  if (rules_.blockIsGroup) imageOf(fresh).setScale(shownScale());
  block.removeSelf();
  // The cell keeps exactly one block throughout: no collapse, no refill, no matching.
  scene_.engine().tweens().to(fresh, engine::TweenDef().toScale(blockScale()).over(400).ease(engine::Easing::OutExpo));
  return fresh;
}

}  // namespace dolve
