#include "app/board_cursor.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/engine.h"
#include "engine/focus.h"

namespace dolve {

namespace {
constexpr float cursorWidth = 5;
}  // namespace

BoardCursor::BoardCursor(engine::Scene& scene, engine::Group& layer, engine::Group& drawIn, int cols, int rows,
                         float spacing)
    : scene_(scene),
      layer_(layer),
      drawIn_(drawIn),
      cols_(cols),
      rows_(rows),
      spacing_(spacing),
      col_(cols / 2),
      row_(rows / 2) {
  // A finger takes over from the keyboard; the cursor's own touches leave it be.
  scene.onScreenTouch([this](const engine::TouchEvent& e) {
    if (e.phase == engine::TouchEvent::Phase::Began && !touching_) hide();
  });
}

Point BoardCursor::cellOnScreen(int col, int row) const {
  engine::Group* layer = layer_.get();
  if (!layer) return {};
  engine::Placement p = engine::placementOf(*layer);
  return {static_cast<float>(p.tx + p.sx * col * spacing_), static_cast<float>(p.ty + p.sy * row * spacing_)};
}

bool BoardCursor::key(const engine::KeyEvent& e) {
  using engine::Key;
  if (e.ctrl || e.alt) return false;
  int dc = e.key == Key::Left ? -1 : e.key == Key::Right ? 1 : 0;
  int dr = e.key == Key::Up ? -1 : e.key == Key::Down ? 1 : 0;
  engine::Touches& touches = scene_.engine().touches();
  if (dc || dr) {
    // A finger on the screen, or the cursor's own drag still under way: the press waits for nothing.
    if (touches.down()) return true;
    if (!shown()) {
      show();
    } else if (e.shift) {
      drag(dc, dr);
    } else {
      settling_ = false;
      col_ = std::clamp(col_ + dc, 0, cols_ - 1);
      row_ = std::clamp(row_ + dr, 0, rows_ - 1);
      place();
    }
    return true;
  }
  if ((e.key == Key::Enter || e.key == Key::Space) && shown()) {
    Point at = cellOnScreen(col_, row_);
    touching_ = true;
    engine::keyTap(touches, at.x, at.y, e.time);
    touching_ = false;
    return true;
  }
  return false;
}

void BoardCursor::drag(int dc, int dr) {
  engine::Engine& engine = scene_.engine();
  Point from = cellOnScreen(col_, row_);
  Point to = cellOnScreen(col_ + dc, row_ + dr);
  touching_ = true;
  engine.touches().began(from.x, from.y, engine.now());
  engine.touches().moved(to.x, to.y, engine.now());
  // The board carries the block on its next frame; the finger lets go just after it.
  double wait = engine.clock().nextFrameTime() - engine.now() + 1;
  scene_.after(wait, [this, to] {
    engine::Engine& later = scene_.engine();
    later.touches().ended(to.x, to.y, later.now());
    touching_ = false;
    settling_ = true, settleFrames_ = 0;
  });
  // The cursor goes with the finger, as far as the board reaches.
  col_ = std::clamp(col_ + dc, 0, cols_ - 1);
  row_ = std::clamp(row_ + dr, 0, rows_ - 1);
  place();
}

void BoardCursor::settleDown() {
  engine::Group* layer = layer_.get();
  // A fall takes well under a second; a column that never comes to rest is left as it is.
  if (!layer || ++settleFrames_ > 120) {
    settling_ = false;
    return;
  }
  std::vector<int> taken;
  for (auto& child : layer->children()) {
    float c = child->x / spacing_, r = child->y / spacing_;
    if (std::lround(c) != col_) continue;
    // A block between two cells is still falling: the column is not at rest yet.
    if (std::abs(r - std::round(r)) > 0.01f) return;
    taken.push_back(static_cast<int>(std::lround(r)));
  }
  settling_ = false;
  if (std::find(taken.begin(), taken.end(), row_) != taken.end()) return;
  int below = rows_;
  for (int r : taken)
    if (r > row_) below = std::min(below, r);
  if (below < rows_) row_ = below;
}

void BoardCursor::show() {
  engine::Group* drawIn = drawIn_.get();
  if (!drawIn || shown()) return;
  engine::Group& frame = drawIn->addGroup();
  engine::addFrame(frame, {0, 0, 0, 0.6f});
  engine::addFrame(frame, {1, 1, 1, 1});
  frame_ = engine::Ref<engine::Group>(frame);
  // It follows the board as the board slides (a pause, a resume), and the blocks as its own
  // drag settles. A slide keeps the frames coming by itself; the settling asks for them only
  // until the column is at rest, so the cursor keeps no window awake.
  follow_ = scene_.onFrame(
      [this] {
        if (settling_) settleDown();
        place();
      },
      [this] { return settling_; });
  place();
}

void BoardCursor::hide() {
  if (engine::Group* frame = frame_.get()) frame->removeSelf();
  frame_.reset();
  if (follow_) scene_.engine().clock().removeFrame(follow_);
  follow_ = {};
}

void BoardCursor::setSpacing(float spacing) {
  spacing_ = spacing;
  place();
}

void BoardCursor::place() {
  engine::Group* frame = frame_.get();
  engine::Group* drawIn = drawIn_.get();
  engine::Group* layer = layer_.get();
  if (!frame || !drawIn || !layer) return;
  Point at = cellOnScreen(col_, row_);
  engine::Placement p = engine::placementOf(*drawIn);
  auto x = static_cast<float>((at.x - p.tx) / p.sx), y = static_cast<float>((at.y - p.ty) / p.sy);
  frame->setPosition(x, y);
  auto size = static_cast<float>(spacing_ * engine::placementOf(*layer).sx / p.sx);
  engine::sizeFrame(static_cast<engine::Group&>(frame->child(0)), size, size, cursorWidth + 4);
  engine::sizeFrame(static_cast<engine::Group&>(frame->child(1)), size, size, cursorWidth);
}

}  // namespace dolve
