#pragma once
/// The engine's one clock: virtual time in milliseconds, one-shot and repeating timers, and the
/// per-frame callbacks that run at 60 frames per second of clock time. Nothing here reads the
/// system clock: the window feeds it real time, headless runs and tests move it by hand.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/types.h"

namespace engine {

class Clock {
 public:
  /// Milliseconds between two frames.
  static constexpr double frameMs = 1000.0 / 60.0;

  /// Starts the clock at startMs; the first frame falls one frame later.
  explicit Clock(double startMs = 0);

  /// The current time in milliseconds.
  double now() const { return now_; }
  /// The number of frames run so far.
  std::int64_t frames() const { return frames_; }
  /// The clock's first reading, ms.
  double start() const { return start_; }
  /// The time of frame n (frame 1 falls one frame after the start), ms. Computed from the
  /// count, not by adding up steps, so frames never drift and a replay lands on the same bits.
  double frameTime(std::int64_t n) const { return frameTimeOf(start_, n); }
  /// The time of frame n of a clock that started at startMs.
  static double frameTimeOf(double startMs, std::int64_t n) { return startMs + static_cast<double>(n) * 1000.0 / 60.0; }
  /// Sets a clock on which nothing is scheduled to time t with `frames` frames run, as it
  /// would stand had it run there (t from frameTime(frames) to frameTime(frames + 1)), so a
  /// round can be played again from its start without the time before it. False, and nothing
  /// changes, when timers are pending or t does not fit.
  bool resumeAt(std::int64_t frames, double t);

  /// Calls fn once, delayMs from now, unless owner has gone or the timer was cancelled.
  TimerId after(double delayMs, Tie owner, std::function<void()> fn);
  /// Calls fn every periodMs from now on, keeping its phase, until cancelled or owner is gone.
  TimerId every(double periodMs, Tie owner, std::function<void()> fn);
  /// Stops a timer; unknown or finished ids are ignored.
  void cancel(TimerId id);
  /// True while the timer will still fire.
  bool pending(TimerId id) const { return keys_.count(id) != 0; }

  /// Calls fn at every frame until removed or owner is gone. busy, when given, says whether fn
  /// has anything to do now: a callback that is not busy runs all the same (it finds nothing to
  /// do), but it does not keep a window awake.
  FrameId onFrame(Tie owner, std::function<void()> fn, std::function<bool()> busy = {});
  /// Stops a frame callback.
  void removeFrame(FrameId id);
  /// True while a frame callback whose owner lives has work: it has no busy test, or it is busy.
  bool hasFrameWork() const;

  // Driving: the engine interleaves timers and frames in time order (timers first at a tie).

  /// The due time of the earliest timer, if any.
  std::optional<double> nextTimerDue() const;
  /// The time of the next frame.
  double nextFrameTime() const;
  /// Moves the clock to the earliest timer and runs it (or drops it when its owner is gone);
  /// false when there is none.
  bool runNextTimer();
  /// Moves the clock to the next frame and counts it; the caller then runs the frame's work.
  void beginFrame();
  /// Runs the frame callbacks registered before this frame began.
  void runFrameCallbacks();
  /// Moves the clock forward to t without running anything (t must not pass a due event).
  void moveTo(double t);

 private:
  struct Key {
    double due;
    std::uint64_t seq;
    bool operator<(const Key& o) const { return due < o.due || (due == o.due && seq < o.seq); }
  };
  struct Timer {
    TimerId id;
    double period;  // 0 for a one-shot timer
    Tie owner;
    std::function<void()> fn;
  };
  struct FrameCallback {
    FrameId id;
    Tie owner;
    std::function<void()> fn;
    std::function<bool()> busy;
    bool removed = false;
  };

  TimerId schedule(double due, double period, Tie owner, std::function<void()> fn, TimerId id);

  double start_;
  double now_;
  std::int64_t frames_ = 0;
  std::uint64_t nextSeq_ = 1;
  TimerId nextId_{1};
  FrameId nextFrameId_{1};
  std::map<Key, Timer> timers_;
  std::unordered_map<TimerId, Key, TimerId::Hash> keys_;
  std::vector<FrameCallback> frameCallbacks_;
};

}  // namespace engine
