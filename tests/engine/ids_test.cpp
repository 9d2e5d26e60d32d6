// Each kind of registration has its own id type: handing one kind's id to another kind's
// cancel does not compile, so it cannot stop something unrelated.

#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>
#include <utility>

#include "engine/clock.h"
#include "engine/touch.h"
#include "engine/tween.h"

namespace engine_tests {
namespace {

using engine::Clock;
using engine::Touches;
using engine::Tweens;

// The id types as the registering calls hand them out.
using Timer = decltype(std::declval<Clock&>().after(0, {}, {}));
using Repeating = decltype(std::declval<Clock&>().every(0, {}, {}));
using Frame = decltype(std::declval<Clock&>().onFrame({}, {}));
using Tween = decltype(std::declval<Tweens&>().to(std::declval<engine::DisplayObject&>(), {}));
using Handler = decltype(std::declval<Touches&>().addScreenHandler(std::declval<engine::DisplayObject&>(), {}));

// Asks the compiler, for each pair of id type and cancelling call, whether the call would be
// accepted, and keeps the answer as a constant. The id types are taken from what the registering
// calls return, so the test follows them if they change. The first test compares the answers with
// a table in which each id fits only its own kind of call. The second looks at the values
// themselves: no conversion to a number or another id, and a default id that stands for none.
template <class Id>
constexpr bool cancelsTimers = requires(Clock& c, Id id) {
  c.cancel(id);
};
// The id type is a template parameter, so a call that does not fit makes the expression false
// instead of stopping the build.
template <class Id>
constexpr bool removesFrames = requires(Clock& c, Id id) {
  c.removeFrame(id);
};
template <class Id>
constexpr bool cancelsTweens = requires(Tweens& t, Id id) {
  t.cancel(id);
};
template <class Id>
constexpr bool removesHandlers = requires(Touches& t, Id id) {
  t.removeScreenHandler(id);
};

TEST(Ids, EachKindIsRefusedByEveryOtherKindsCalls) {
  struct Row {
    const char* kind;
    // Filled from the constants above, so these values are fixed at compile time; the run only
    // reports which row differs.
    bool timer, frame, tween, handler;  // which calls take it
    bool expectedTimer, expectedFrame, expectedTween, expectedHandler;
  };
  // One-shot and repeating timers are both stopped by cancel on the clock, so their rows are
  // alike. The last row makes sure that a plain integer does not turn into an id by itself, which
  // would let any number through.
  const Row rows[] = {
      {"timer", cancelsTimers<Timer>, removesFrames<Timer>, cancelsTweens<Timer>, removesHandlers<Timer>, true, false,
       false, false},
      {"repeating timer", cancelsTimers<Repeating>, removesFrames<Repeating>, cancelsTweens<Repeating>,
       removesHandlers<Repeating>, true, false, false, false},
      {"frame callback", cancelsTimers<Frame>, removesFrames<Frame>, cancelsTweens<Frame>, removesHandlers<Frame>,
       false, true, false, false},
      {"tween", cancelsTimers<Tween>, removesFrames<Tween>, cancelsTweens<Tween>, removesHandlers<Tween>, false, false,
       true, false},
      {"screen handler", cancelsTimers<Handler>, removesFrames<Handler>, cancelsTweens<Handler>,
       removesHandlers<Handler>, false, false, false, true},
      {"a bare number", cancelsTimers<std::uint64_t>, removesFrames<std::uint64_t>, cancelsTweens<std::uint64_t>,
       removesHandlers<std::uint64_t>, false, false, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.kind);
    EXPECT_EQ(r.timer, r.expectedTimer);
    EXPECT_EQ(r.frame, r.expectedFrame);
    EXPECT_EQ(r.tween, r.expectedTween);
    EXPECT_EQ(r.handler, r.expectedHandler);
  }
}

TEST(Ids, AnIdIsNoNumberAndTheDefaultOneIsNone) {
  EXPECT_FALSE((std::is_convertible_v<Timer, std::uint64_t>));
  EXPECT_FALSE((std::is_convertible_v<Tween, Timer>));
  // A clock on its own, without an engine. It is never advanced, so both timers stay pending until
  // something cancels them.
  Clock clock;
  engine::Lifetime owner;
  Timer none{};
  EXPECT_FALSE(none);
  Timer a = clock.after(10, owner.tie(), [] {});
  Timer b = clock.after(10, owner.tie(), [] {});
  EXPECT_TRUE(a);
  // Same delay and same owner, yet each registration gets its own id.
  EXPECT_NE(a, b);
  clock.cancel(none);  // harmless
  // Cancelling the empty id must not hit a real timer, such as the first one registered.
  EXPECT_TRUE(clock.pending(a));
}

}  // namespace
}  // namespace engine_tests
