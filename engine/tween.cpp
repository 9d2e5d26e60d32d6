/*
 * Keeps tweens in a map by id, each holding one clock timer at a time: a start timer while it
 * waits, then an end timer. to() registers a tween, begin() reads its start values, update()
 * writes the values in between and finish() the last ones. They share the moves mask: release()
 * clears bits in it when another tween or stop() claims a property, and apply() writes only the
 * bits that remain.
 */
#include "engine/tween.h"

#include <algorithm>
#include <limits>

#include <vector>

namespace engine {

namespace {

Properties propertiesOf(const TweenDef& d) {
  Properties p = 0;
  if (d.x) p |= PropX;
  if (d.y) p |= PropY;
  if (d.xScale) p |= PropXScale;
  if (d.yScale) p |= PropYScale;
  if (d.alpha) p |= PropAlpha;
  return p;
}

}  // namespace

TweenId Tweens::to(DisplayObject& object, TweenDef def) {
  TweenId id = nextId_;
  nextId_ = nextId_.next();
  Tween& t = tweens_[id];
  t.target = Ref<DisplayObject>(object);
  t.def = std::move(def);
  t.moves = propertiesOf(t.def);
  // Older tweens still waiting would start after this one and undo it; started ones keep
  // moving until this one starts.
  release(id, object, t.moves, false);
  // Without a delay the tween begins inside this call, so older tweens have lost its properties
  // before the caller gets the id.
  if (t.def.delay <= 0) {
    begin(id);
  } else {
    t.timer = clock_.after(t.def.delay, object.tie(), [this, id] { begin(id); });
  }
  return id;
}

void Tweens::begin(TweenId id) {
  auto it = tweens_.find(id);
  if (it == tweens_.end()) return;
  Tween& t = it->second;
  DisplayObject* o = t.target.get();
  if (!o) {
    tweens_.erase(it);
    return;
  }
  t.from = {o->x, o->y, o->xScale, o->yScale, o->alpha};
  t.start = clock_.now();
  t.started = true;
  t.timer = clock_.after(t.def.time, o->tie(), [this, id] { finish(id); });
  // A waiting tween that still shares a property here was asked for later, since to() already
  // stripped the older ones; hence only started tweens lose theirs.
  release(id, *o, t.moves, true);
}

void Tweens::release(TweenId except, const DisplayObject& object, Properties which, bool startedOnly) {
  // cancel() erases from the map being walked, so ids are collected first. A tween of x and alpha
  // that loses x stays for alpha.
  std::vector<TweenId> emptied;
  for (auto& [id, t] : tweens_) {
    if (id == except || !(t.moves & which) || !t.target.is(&object) || (startedOnly && !t.started)) continue;
    t.moves &= ~which;
    if (t.moves == 0) emptied.push_back(id);
  }
  for (TweenId id : emptied) cancel(id);
}

void Tweens::stop(const DisplayObject& object, Properties which) { release(TweenId{}, object, which, false); }

void Tweens::finish(TweenId id) {
  auto it = tweens_.find(id);
  if (it == tweens_.end()) return;
  Tween t = std::move(it->second);
  // Erased before the completion runs, so the callback can start or stop tweens and already sees
  // running(id) as false.
  tweens_.erase(it);
  DisplayObject* o = t.target.get();
  if (!o) return;
  apply(*o, t, 1.0);
  if (t.def.onComplete) t.def.onComplete();
}

void Tweens::apply(DisplayObject& o, const Tween& t, double p) {
  auto lerp = [p](float a, float b) { return p >= 1 ? b : static_cast<float>(a + (b - a) * p); };
  if (t.moves & PropX) o.x = lerp(t.from.x, *t.def.x);
  if (t.moves & PropY) o.y = lerp(t.from.y, *t.def.y);
  if (t.moves & PropXScale) o.xScale = lerp(t.from.xScale, *t.def.xScale);
  if (t.moves & PropYScale) o.yScale = lerp(t.from.yScale, *t.def.yScale);
  if (t.moves & PropAlpha) o.alpha = lerp(t.from.alpha, *t.def.alpha);
}

void Tweens::cancel(TweenId id) {
  auto it = tweens_.find(id);
  if (it == tweens_.end()) return;
  clock_.cancel(it->second.timer);
  tweens_.erase(it);
}

void Tweens::remap(DisplayObject& object, const std::function<float(float)>& fx,
                   const std::function<float(float)>& fy) {
  object.x = fx(object.x), object.y = fy(object.y);
  for (auto& [id, t] : tweens_) {
    if (!t.target.is(&object)) continue;
    // A waiting tween has no start values yet; begin() will read them from the object, mapped
    // above.
    if (t.started) t.from.x = fx(t.from.x), t.from.y = fy(t.from.y);
    if (t.def.x) t.def.x = fx(*t.def.x);
    if (t.def.y) t.def.y = fy(*t.def.y);
  }
}

std::function<float(float)> through(std::vector<std::pair<float, float>> pairs) {
  std::sort(pairs.begin(), pairs.end());
  return [pairs = std::move(pairs)](float v) {
    if (pairs.empty()) return v;
    if (v <= pairs.front().first) return v + pairs.front().second - pairs.front().first;
    if (v >= pairs.back().first) return v + pairs.back().second - pairs.back().first;
    // The -infinity makes this find the first pair whose before is at least v. The returns above
    // ensure it exists and has a neighbour below v, so the divisor is not zero. With pairs (0, 0)
    // and (100, 200), 50 gives 100 and 120 gives 220.
    auto hi = std::upper_bound(pairs.begin(), pairs.end(), std::pair{v, -std::numeric_limits<float>::infinity()});
    auto lo = hi - 1;
    float t = (v - lo->first) / (hi->first - lo->first);
    return lo->second + (hi->second - lo->second) * t;
  };
}

bool Tweens::animating(const DisplayObject& object) const {
  for (auto& [id, t] : tweens_)
    if (t.target.is(&object)) return true;
  return false;
}

bool Tweens::moving() const {
  for (auto& [id, t] : tweens_)
    if (t.started && t.target) return true;
  return false;
}

void Tweens::update() {
  double now = clock_.now();
  for (auto it = tweens_.begin(); it != tweens_.end();) {
    Tween& t = it->second;
    DisplayObject* o = t.target.get();
    if (!o) {
      it = tweens_.erase(it);  // its timers die with the object
      continue;
    }
    if (t.started) {
      // Started at 1000 with a time of 500, a tween has p = 0.5 at 1250.
      double p = t.def.time > 0 ? (now - t.start) / t.def.time : 1.0;
      // The end value is written by the end timer, which also calls the completion.
      if (p < 1) apply(*o, t, ease(t.def.easing, p));
    }
    ++it;
  }
}

}  // namespace engine
