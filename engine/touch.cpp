#include "engine/touch.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Walks the tree front to back. Returns true when something drawn lies under the point, so a
// group with a handler is hit through any of its children.
bool collect(DisplayObject& o, const Placement& parent, float px, float py, float parentAlpha,
             std::vector<DisplayObject*>& out) {
  if (!o.visible) return false;
  float alpha = parentAlpha * o.alpha;
  if (alpha <= 0) return false;
  Placement here = parent.then(o);
  bool hit = false;
  if (o.kind() == DisplayObject::Kind::Group) {
    auto& kids = static_cast<Group&>(o).children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) hit = collect(**it, here, px, py, alpha, out) || hit;
  } else {
    Box b = o.box();
    double x1 = here.tx + here.sx * b.minX, x2 = here.tx + here.sx * b.maxX;
    double y1 = here.ty + here.sy * b.minY, y2 = here.ty + here.sy * b.maxY;
    hit = px >= std::min(x1, x2) && px <= std::max(x1, x2) && py >= std::min(y1, y2) && py <= std::max(y1, y2);
  }
  if (hit && o.onTouch) out.push_back(&o);
  return hit;
}

}  // namespace

ScreenHandlerId Touches::addScreenHandler(DisplayObject& scope, std::function<void(const TouchEvent&)> fn) {
  ScreenHandlerId id = nextId_;
  nextId_ = nextId_.next();
  handlers_.push_back({id, Ref<DisplayObject>(scope), std::move(fn)});
  return id;
}

void Touches::removeScreenHandler(ScreenHandlerId id) {
  for (auto& h : handlers_)
    if (h.id == id) h.scope.reset();
}

std::vector<DisplayObject*> Touches::hits(float x, float y) const {
  std::vector<DisplayObject*> out;
  Group* root = modal_ ? modal_.get() : &stage_.root();
  collect(*root, root->parent() ? placementOf(*root->parent()) : Placement{}, x, y,
          root->parent() ? alphaOnScreen(*root->parent()) : 1.0f, out);
  return out;
}

bool Touches::inModalScope(const DisplayObject& o, const Group* root) {
  if (!root) return true;
  for (const DisplayObject* p = &o; p; p = p->parent())
    if (p == root) return true;
  return false;
}

void Touches::deliver(TouchEvent::Phase phase, float x, float y, double time) {
  lastX_ = x, lastY_ = y;
  TouchEvent e;
  e.phase = phase;
  e.x = x, e.y = y, e.xStart = xStart_, e.yStart = yStart_, e.time = time;

  // Who may hear this phase is settled before anyone hears it: a handler that closes the modal
  // overlay or adds a screen handler must not let the scene below hear the rest of this phase.
  // The modal root is only compared by address, so its removal meanwhile is harmless.
  const Group* modal = modal_.get();
  std::erase_if(handlers_, [](const ScreenHandler& h) { return !h.scope; });
  std::vector<ScreenHandlerId> ids;
  for (auto& h : handlers_) ids.push_back(h.id);

  // Take the list first: handlers may remove objects, which then hear nothing more.
  std::vector<Ref<DisplayObject>> targets;
  for (DisplayObject* o : hits(x, y)) targets.emplace_back(o);
  for (auto& ref : targets) {
    DisplayObject* o = ref.get();
    if (!o || !o->onTouch) continue;
    e.target = o;
    auto fn = o->onTouch;  // the handler may replace itself
    fn(e);
  }

  e.target = nullptr;
  for (ScreenHandlerId id : ids) {
    auto it = std::find_if(handlers_.begin(), handlers_.end(), [id](auto& h) { return h.id == id; });
    if (it == handlers_.end()) continue;
    DisplayObject* scope = it->scope.get();
    // A hidden scene (kept for reuse) hears nothing.
    if (!scope || !inModalScope(*scope, modal) || !visibleOnScreen(*scope)) continue;
    auto fn = it->fn;
    fn(e);
  }
}

void Touches::holdInside(float& x, float& y) const {
  if (std::isnan(x) || std::isnan(y)) x = lastX_, y = lastY_;  // no point at all: stay put
  x = std::clamp(x, 0.0f, areaW_);
  y = std::clamp(y, 0.0f, areaH_);
}

std::optional<std::pair<float, float>> Touches::taken(TouchEvent::Phase phase, float x, float y) const {
  if (phase == TouchEvent::Phase::Began) {
    if (down_ || !inside(x, y)) return std::nullopt;
    return std::pair{x, y};
  }
  if (!down_) return std::nullopt;
  if (phase == TouchEvent::Phase::Cancelled) return std::pair{lastX_, lastY_};
  holdInside(x, y);
  return std::pair{x, y};
}

void Touches::began(float x, float y, double time) {
  if (down_) return;  // one finger at a time
  // Off the screen (a window's margin, a scripted point) there is nothing to touch; controls
  // parked there wait out of reach. NaN is outside too.
  if (!inside(x, y)) return;
  down_ = true;
  xStart_ = x, yStart_ = y;
  deliver(TouchEvent::Phase::Began, x, y, time);
}

void Touches::moved(float x, float y, double time) {
  if (!down_) return;
  holdInside(x, y);
  deliver(TouchEvent::Phase::Moved, x, y, time);
}

void Touches::ended(float x, float y, double time) {
  if (!down_) return;
  down_ = false;
  holdInside(x, y);
  deliver(TouchEvent::Phase::Ended, x, y, time);
}

void Touches::cancelled(double time) {
  if (!down_) return;
  down_ = false;
  deliver(TouchEvent::Phase::Cancelled, lastX_, lastY_, time);
}

}  // namespace engine
