#include "engine/clock.h"

#include <algorithm>

namespace engine {

Clock::Clock(double startMs) : start_(startMs), now_(startMs) {}

TimerId Clock::schedule(double due, double period, Tie owner, std::function<void()> fn, TimerId id) {
  Key key{due, nextSeq_++};
  timers_.emplace(key, Timer{id, period, std::move(owner), std::move(fn)});
  keys_[id] = key;
  return id;
}

TimerId Clock::after(double delayMs, Tie owner, std::function<void()> fn) {
  TimerId id = nextId_;
  nextId_ = nextId_.next();
  return schedule(now_ + std::max(0.0, delayMs), 0, std::move(owner), std::move(fn), id);
}

TimerId Clock::every(double periodMs, Tie owner, std::function<void()> fn) {
  // A period of zero would fire forever at one instant.
  double period = std::max(periodMs, 1.0);
  TimerId id = nextId_;
  nextId_ = nextId_.next();
  return schedule(now_ + period, period, std::move(owner), std::move(fn), id);
}

void Clock::cancel(TimerId id) {
  auto it = keys_.find(id);
  if (it == keys_.end()) return;
  timers_.erase(it->second);
  keys_.erase(it);
}

FrameId Clock::onFrame(Tie owner, std::function<void()> fn, std::function<bool()> busy) {
  FrameId id = nextFrameId_;
  nextFrameId_ = nextFrameId_.next();
  frameCallbacks_.push_back({id, std::move(owner), std::move(fn), std::move(busy)});
  return id;
}

void Clock::removeFrame(FrameId id) {
  for (auto& cb : frameCallbacks_)
    if (cb.id == id) cb.removed = true;
}

bool Clock::hasFrameWork() const {
  return std::any_of(frameCallbacks_.begin(), frameCallbacks_.end(), [](const FrameCallback& cb) {
    return !cb.removed && cb.owner.alive() && (!cb.busy || cb.busy());
  });
}

std::optional<double> Clock::nextTimerDue() const {
  if (timers_.empty()) return std::nullopt;
  return timers_.begin()->first.due;
}

double Clock::nextFrameTime() const { return frameTime(frames_ + 1); }

bool Clock::resumeAt(std::int64_t frames, double t) {
  if (!timers_.empty() || frames < frames_ || t < now_ || !(t >= frameTime(frames) && t <= frameTime(frames + 1)))
    return false;
  frames_ = frames;
  now_ = t;
  return true;
}

bool Clock::runNextTimer() {
  if (timers_.empty()) return false;
  // Only the earliest timer: the caller chose it against its target and the next frame, so a
  // dropped one must not let a later timer run in its place.
  auto node = timers_.extract(timers_.begin());
  Timer& t = node.mapped();
  keys_.erase(t.id);
  now_ = std::max(now_, node.key().due);
  if (!t.owner.alive()) return true;  // a gone owner's timer is dropped without running
  if (t.period > 0) {
    // Re-arm before running so that the callback may cancel its own timer.
    double nextDue = node.key().due + t.period;
    auto fn = t.fn;
    schedule(nextDue, t.period, t.owner, std::move(t.fn), t.id);
    fn();
  } else {
    t.fn();
  }
  return true;
}

void Clock::beginFrame() {
  now_ = std::max(now_, nextFrameTime());
  ++frames_;
}

void Clock::runFrameCallbacks() {
  // Callbacks added while running wait for the next frame.
  std::size_t count = frameCallbacks_.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (frameCallbacks_[i].removed || !frameCallbacks_[i].owner.alive()) continue;
    auto fn = frameCallbacks_[i].fn;  // the vector may grow while fn runs
    fn();
  }
  std::erase_if(frameCallbacks_, [](const FrameCallback& cb) { return cb.removed || !cb.owner.alive(); });
}

void Clock::moveTo(double t) { now_ = std::max(now_, t); }

}  // namespace engine
