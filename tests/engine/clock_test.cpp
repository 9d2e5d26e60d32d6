// The clock and the engine's step order: timers and frames in time order on virtual time.

#include "engine/clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/engine_fixture.h"

namespace engine_tests {
namespace {

using engine::Clock;
using engine::Lifetime;
using engine::TimerId;

// Checks the engine's clock on virtual time by logging what ran and when, then comparing the log
// with an exact list. Callbacks are registered through a tie to an owner, and nothing runs until
// the engine is advanced, so a test can set up everything first. Frames sit on a fixed grid of
// 1000/60 ms counted from the start time, timers at their due time, and a timer goes before a
// frame of the same instant. The tests also cover cancelling, owners that are gone, and callbacks
// changed while a frame is running.
struct Step {
  std::string what;
  double at;
  bool operator==(const Step&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so a failed comparison prints "t5@5" rather
// than raw bytes.
void PrintTo(const Step& s, std::ostream* os) { *os << s.what << "@" << s.at; }

// Computed from k each time instead of adding up frame lengths, which would gather rounding
// errors. Frame 3 is 3 * 1000 / 60 = 50 exactly, which lets the tests ask for a true tie.
double frameTime(double start, int k) { return start + k * 1000.0 / 60.0; }

class ClockTest : public EngineTest {
 protected:
  std::vector<Step> log;
  // As a member of the derived class it is destroyed before the fixture's engine, so the ties end
  // while the clock still exists.
  Lifetime owner;

  void timer(double delay, const std::string& name) {
    // The name is captured by value because the callback runs long after this call has returned.
    engine.clock().after(delay, owner.tie(), [this, name] { log.push_back({name, engine.now()}); });
  }
  void recordFrames() {
    engine.clock().onFrame(owner.tie(), [this] { log.push_back({"frame", engine.now()}); });
  }
};

TEST_F(ClockTest, TimersAndFramesRunInTimeOrderTimersFirstAtATie) {
  recordFrames();
  timer(10, "t10");
  timer(5, "t5");
  timer(50, "t50");  // 50 ms is exactly frame 3
  // Falls due at 30, 60 and 90, each between two frames; the next one, at 120, is beyond the
  // advance.
  engine.clock().every(30, owner.tie(), [this] { log.push_back({"every", engine.now()}); });

  engine.advance(100);

  std::vector<Step> expected = {
      {"t5", 5},
      {"t10", 10},
      {"frame", frameTime(0, 1)},
      {"every", 30},
      {"frame", frameTime(0, 2)},
      {"t50", 50},
      {"frame", 50},
      {"every", 60},
      {"frame", frameTime(0, 4)},
      {"frame", frameTime(0, 5)},
      {"every", 90},
      {"frame", 100},
  };
  EXPECT_EQ(log, expected);
  EXPECT_EQ(engine.now(), 100);
  // The end of the span is included: frame 6 is due at exactly 100.
  EXPECT_EQ(engine.clock().frames(), 6);
}

TEST_F(ClockTest, ATimerSetInsideATimerForNowRunsBeforeTheFrameOfThatInstant) {
  recordFrames();
  engine.clock().after(50, owner.tie(), [this] {
    log.push_back({"outer", engine.now()});
    // Zero delay from inside a callback at 50 is due at 50 again, so it must still run within this
    // advance, and ahead of the frame waiting at that instant.
    timer(0, "inner");
  });
  engine.advance(50);
  std::vector<Step> expected = {
      {"frame", frameTime(0, 1)}, {"frame", frameTime(0, 2)}, {"outer", 50}, {"inner", 50}, {"frame", 50}};
  EXPECT_EQ(log, expected);
}

TEST(Clock, FramesFallExactlyOnTheFrameGridForTenMinutes) {
  // Two engines, one moved in a single call and one in uneven steps: both must put every frame
  // at start + k * 1000/60 exactly, whatever the sizes of the steps.
  const double start = 1234.5;
  const double tenMinutes = 10 * 60 * 1000;
  // One call for everything, then two steps that do not match the 16.67 ms frame. The last step is
  // cut to what is left: 85714 steps of 7 ms make 599998, leaving 2 ms.
  for (double step : {tenMinutes, 7.0, 16.5}) {
    SCOPED_TRACE("step " + std::to_string(step));
    TempDir dir;
    testing_support::FakeBackend backend;
    auto config = testConfig(dir);
    config.startMs = start;
    engine::Engine e(config, backend);
    int k = 0, wrong = 0;
    e.clock().onFrame(e.tie(), [&] {
      ++k;
      // The counter is raised only on a mismatch, and only the first mismatch is printed, so an
      // error in the grid does not flood the output with thousands of lines.
      if (e.now() != frameTime(start, k) && wrong++ == 0)
        ADD_FAILURE() << "frame " << k << " at " << e.now() << " instead of " << frameTime(start, k);
    });
    double left = tenMinutes;
    while (left > 0) {
      double ms = std::min(step, left);
      double before = e.now();
      e.advance(ms);
      // Exact equality is possible because the start and all the steps are multiples of 0.5, which
      // a double holds without rounding.
      ASSERT_EQ(e.now(), before + ms);
      left -= ms;
    }
    // 600000 ms at 60 frames a second is 36000 frames.
    EXPECT_EQ(k, 36000);
    EXPECT_EQ(e.clock().frames(), 36000);
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(ClockTest, AdvanceEndsAtTheRequestedTimeAndIgnoresNonPositiveSpans) {
  engine.advance(3.25);
  EXPECT_EQ(engine.now(), 3.25);
  EXPECT_EQ(engine.clock().frames(), 0);
  engine.advance(0);
  engine.advance(-50);
  EXPECT_EQ(engine.now(), 3.25);
  // Goes to the next point of the grid, not one frame length further: from 3.25 to 16.67, not to
  // 19.92.
  engine.advanceFrame();
  EXPECT_EQ(engine.now(), frameTime(0, 1));
  EXPECT_EQ(engine.clock().frames(), 1);
}

TEST_F(ClockTest, RepeatingTimerKeepsItsPhaseAcrossUnevenAdvances) {
  engine.advance(10);
  engine.clock().every(40, owner.tie(), [this] { log.push_back({"tick", engine.now()}); });
  // The advances end at 23, 94, 96, 135 and 220, none of them on a tick. Ticks still come every 40
  // ms from the start at 10, so the first is at 50.
  for (double ms : {13.0, 71.0, 2.0, 39.0, 85.0}) engine.advance(ms);  // to 220
  std::vector<Step> expected = {{"tick", 50}, {"tick", 90}, {"tick", 130}, {"tick", 170}, {"tick", 210}};
  EXPECT_EQ(log, expected);
}

TEST_F(ClockTest, CancellingStopsTimersAlsoFromInsideCallbacks) {
  Clock& clock = engine.clock();
  int ticks = 0;
  TimerId self;
  // self is captured by reference because its value exists only once every() has returned; the
  // callback first runs in the advance below.
  self = clock.every(10, owner.tie(), [&] {
    if (++ticks == 3) clock.cancel(self);
  });
  // A one-shot timer cancelling a sibling due at the same instant, and one cancelled early.
  TimerId sibling;
  // Both are due at 20 and this one was registered first, so it runs first and must still be able
  // to stop the other.
  clock.after(20, owner.tie(), [&] { clock.cancel(sibling); });
  sibling = clock.after(20, owner.tie(), [this] { log.push_back({"sibling", engine.now()}); });
  TimerId early = clock.after(30, owner.tie(), [this] { log.push_back({"early", engine.now()}); });
  EXPECT_TRUE(clock.pending(early));
  clock.cancel(early);
  clock.cancel(early);            // twice is harmless
  clock.cancel(TimerId(123456));  // so is an unknown id

  engine.advance(100);
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(clock.pending(self));
  EXPECT_FALSE(clock.pending(early));
  // The message is built only when the check fails, and then the log has a first entry.
  EXPECT_TRUE(log.empty()) << log.front().what;
}

TEST_F(ClockTest, TimersOfAGoneOwnerNeverRunAndDoNotDisturbLaterOnes) {
  Lifetime shortLived;
  bool ranDead = false, ranUntied = false;
  engine.clock().after(10, shortLived.tie(), [&] { ranDead = true; });
  engine.clock().every(10, shortLived.tie(), [&] { ranDead = true; });
  // A default tie belongs to no owner and counts as dead, so this callback is dropped like those
  // of an expired one.
  engine.clock().after(10, engine::Tie(), [&] { ranUntied = true; });
  timer(1000, "late");
  recordFrames();
  shortLived.expire();

  engine.advance(100);
  EXPECT_FALSE(ranDead);
  EXPECT_FALSE(ranUntied);
  // Dropping the dead timers must not pull the late one forward nor skip frames.
  EXPECT_EQ(engine.now(), 100);
  EXPECT_EQ(engine.clock().frames(), 6);
  EXPECT_EQ(log.size(), 6u);
  EXPECT_EQ(log.back(), (Step{"frame", 100}));

  engine.advance(900);
  // Six frames up to 100, then frames 7 to 60 make 54 more, and the late timer adds one. Frame 60
  // is due at 1000 as well, so the timer stands just before it.
  ASSERT_EQ(log.size(), 6u + 54u + 1u);
  EXPECT_EQ(log[log.size() - 2], (Step{"late", 1000}));  // then the frame at 1000
}

TEST_F(ClockTest, FrameCallbacksAddedOrRemovedDuringAFrame) {
  Clock& clock = engine.clock();
  std::vector<std::string> calls;
  engine::FrameId second;
  bool added = false;
  clock.onFrame(owner.tie(), [&] {
    calls.push_back("first@" + std::to_string(clock.frames()));
    // Adds one callback in total; without the flag every frame would add another.
    if (!added) {
      added = true;
      clock.onFrame(owner.tie(), [&] { calls.push_back("added@" + std::to_string(clock.frames())); });
    }
  });
  engine::FrameId selfRemoving;
  selfRemoving = clock.onFrame(owner.tie(), [&] {
    calls.push_back("once@" + std::to_string(clock.frames()));
    clock.removeFrame(selfRemoving);
    clock.removeFrame(second);  // removes a later callback of this same frame before it runs
  });
  second = clock.onFrame(owner.tie(), [&] { calls.push_back("second@" + std::to_string(clock.frames())); });
  Lifetime dying;
  clock.onFrame(dying.tie(), [&] { calls.push_back("dying@" + std::to_string(clock.frames())); });

  engine.advanceFrame();
  dying.expire();
  engine.advanceFrame();

  // The callback added in frame 1 first runs in frame 2. second is removed before its turn and
  // never runs, while dying runs once, before its owner expires.
  std::vector<std::string> expected = {"first@1", "once@1", "dying@1", "first@2", "added@2"};
  EXPECT_EQ(calls, expected);
}

}  // namespace
}  // namespace engine_tests
