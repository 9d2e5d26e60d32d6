// Easing curves and tweens on the engine's clock.

#include "engine/tween.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/easing.h"
#include "tests/engine/engine_fixture.h"

namespace engine_tests {
namespace {

using engine::ease;
using engine::Easing;
using engine::Rect;
using engine::TweenDef;

// Checks the easing curves as plain functions, then runs tweens on a rectangle by advancing the
// engine's clock and reading its properties. A tween is registered, waits out its delay, reads its
// start values, follows its curve, then writes its end and calls onComplete. Later tests interfere
// with that course by removing the object, cancelling, starting a second tween on the same
// property or remapping. Completions are counted, because a tween that was cut off must not report
// one.
TEST(Easing, EveryCurveStartsAtZeroEndsAtExactlyOneAndClamps) {
  for (Easing e : {Easing::Linear, Easing::OutExpo, Easing::OutBounce}) {
    SCOPED_TRACE(static_cast<int>(e));
    EXPECT_EQ(ease(e, 0), 0);
    EXPECT_EQ(ease(e, 1), 1);
    EXPECT_EQ(ease(e, -3), 0);
    EXPECT_EQ(ease(e, 7), 1);
    for (int i = 0; i <= 1000; ++i) {
      double v = ease(e, i / 1000.0);
      ASSERT_GE(v, 0) << i;
      ASSERT_LE(v, 1) << i;
    }
  }
}

TEST(Easing, LinearIsIdentityAndOutExpoRisesStrictly) {
  EXPECT_DOUBLE_EQ(ease(Easing::Linear, 0.37), 0.37);
  // 1 - 2^-5 is 0.96875: half the time is nearly the full way.
  EXPECT_NEAR(ease(Easing::OutExpo, 0.5), 1 - std::pow(2.0, -5), 1e-12);
  double last = -1;
  for (int i = 0; i <= 1000; ++i) {
    double v = ease(Easing::OutExpo, i / 1000.0);
    ASSERT_GT(v, last) << i;
    last = v;
  }
}

TEST(Easing, OutBounceTouchesOneAtTheEndOfEachBounce) {
  const double d = 2.75;
  for (double t : {1 / d, 2 / d, 2.5 / d}) EXPECT_NEAR(ease(Easing::OutBounce, t), 1, 1e-9) << t;
  // The dips between bounces.
  EXPECT_NEAR(ease(Easing::OutBounce, 1.5 / d), 0.75, 1e-9);
  // Each dip lies midway between two touches and is a quarter as deep as the one before: 1/4, 1/16
  // and 1/64 below one.
  EXPECT_NEAR(ease(Easing::OutBounce, 2.25 / d), 0.9375, 1e-9);
  EXPECT_NEAR(ease(Easing::OutBounce, 2.625 / d), 0.984375, 1e-9);
  // Continuous where the parabolas meet.
  for (double t : {1 / d, 2 / d, 2.5 / d})
    EXPECT_NEAR(ease(Easing::OutBounce, t - 1e-9), ease(Easing::OutBounce, t + 1e-9), 1e-6) << t;
}

class TweenTest : public EngineTest {
 protected:
  Rect& rect = engine.stage().sceneLayer().addRect(10, 10, {1, 1, 1, 1});
  engine::Tweens& tweens = engine.tweens();
  int completions = 0;
  double completedAt = -1;

  // Notes the clock as the callback sees it, so a test can check when a completion came and not
  // just that it did.
  std::function<void()> countCompletion() {
    return [this] {
      ++completions;
      completedAt = engine.now();
    };
  }
};

TEST_F(TweenTest, StartsFromTheValuesFoundWhenTheDelayEndsAndFollowsTheEasing) {
  for (Easing e : {Easing::Linear, Easing::OutExpo, Easing::OutBounce}) {
    SCOPED_TRACE(static_cast<int>(e));
    rect.x = 0;
    rect.alpha = 1;
    double t0 = engine.now();
    TweenDef def;
    def.x = 100;
    def.alpha = 0;
    def.delay = 50;
    def.time = 100;
    def.easing = e;
    def.onComplete = countCompletion();
    completions = 0;
    tweens.to(rect, def);
    engine.advance(20);
    EXPECT_EQ(rect.x, 0);  // nothing moves during the delay
    rect.x = 40;           // so this is where the tween starts
    engine.advance(80);    // the frame at t0 + 100 is halfway through the tween
    EXPECT_FLOAT_EQ(rect.x, static_cast<float>(40 + 60 * ease(e, 0.5)));
    EXPECT_FLOAT_EQ(rect.alpha, static_cast<float>(1 - ease(e, 0.5)));
    EXPECT_EQ(completions, 0);
    engine.advance(100);
    EXPECT_EQ(completions, 1);
    // One call has moved the clock on to t0 + 200, yet the callback must see the moment at which
    // the tween ended.
    EXPECT_EQ(completedAt, t0 + 150);
  }
}

TEST_F(TweenTest, WritesTheEndValuesExactlyAndCompletesOnceAtStartPlusDelayPlusTime) {
  // Moves the clock off zero, so a completion time that forgot the start would come out as 87 and
  // not 92.
  engine.advance(5);
  rect.y = 3.3f;
  TweenDef def;
  def.y = 1000.7f;
  def.toScale(0.3f);
  def.delay = 10;
  def.time = 77;
  def.easing = engine::Easing::OutExpo;
  def.onComplete = countCompletion();
  auto id = tweens.to(rect, def);
  EXPECT_TRUE(tweens.running(id));
  EXPECT_TRUE(tweens.animating(rect));
  engine.advance(1000);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(completedAt, 5 + 10 + 77);
  // Compared exactly: adding a scaled difference to 3.3f may miss 1000.7f by a rounding step, so
  // the end itself has to be written.
  EXPECT_EQ(rect.y, 1000.7f);
  EXPECT_EQ(rect.xScale, 0.3f);
  EXPECT_EQ(rect.yScale, 0.3f);
  EXPECT_EQ(rect.x, 0);  // untouched: not part of the tween
  EXPECT_FALSE(tweens.running(id));
  EXPECT_FALSE(tweens.animating(rect));
}

TEST_F(TweenTest, ACompletionMayChainAnotherTweenOfTheSameObject) {
  TweenDef second;
  second.x = 0;
  second.time = 100;
  second.onComplete = countCompletion();
  TweenDef first;
  first.x = 50;
  first.time = 100;
  first.onComplete = [&] { tweens.to(rect, second); };
  tweens.to(rect, first);
  engine.advance(150);
  // The first tween ends at 100 with x = 50; the second starts there and is halfway back to 0 at
  // 150.
  EXPECT_FLOAT_EQ(rect.x, 25);
  engine.advance(50);
  EXPECT_EQ(rect.x, 0);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(completedAt, 200);
}

TEST_F(TweenTest, ATweenOfARemovedObjectStopsWithoutCompletion) {
  // Removed before its delay ends, and removed midway: the freed object must never be written
  // again (AddressSanitizer watches) and neither completion may run.
  Rect& waiting = engine.stage().sceneLayer().addRect(10, 10, {});
  TweenDef def;
  def.x = 100;
  def.time = 100;
  def.onComplete = countCompletion();
  auto moving = tweens.to(rect, def);
  def.delay = 50;
  auto delayed = tweens.to(waiting, def);
  engine.advance(20);
  rect.removeSelf();
  waiting.removeSelf();
  engine.advance(1000);
  EXPECT_EQ(completions, 0);
  EXPECT_FALSE(tweens.running(moving));
  EXPECT_FALSE(tweens.running(delayed));
}

TEST_F(TweenTest, CancelStopsWhereItStandsWithoutCompletion) {
  Rect& other = engine.stage().sceneLayer().addRect(10, 10, {});
  TweenDef def;
  def.x = 100;
  def.time = 100;
  def.onComplete = countCompletion();
  auto one = tweens.to(rect, def);
  def.delay = 30;
  tweens.to(other, def);
  def.delay = 0;
  def.y = 100;
  tweens.to(other, def);
  engine.advance(50);
  float rectX = rect.x, otherX = other.x, otherY = other.y;
  EXPECT_GT(rectX, 0);
  // cancel ends one tween by its id; stop goes by object and properties, and so ends whatever
  // still moves the other rectangle.
  tweens.cancel(one);
  tweens.stop(other, engine::PropAll);
  engine.advance(200);
  EXPECT_EQ(rect.x, rectX);
  EXPECT_EQ(other.x, otherX);
  EXPECT_EQ(other.y, otherY);
  EXPECT_EQ(completions, 0);
  EXPECT_FALSE(tweens.animating(rect));
  EXPECT_FALSE(tweens.animating(other));
}

TEST_F(TweenTest, ASecondTweenOfAPropertyTakesOverFromWhereItStandsAndTheFirstNeverEnds) {
  // Looked at every millisecond, between frames too: the first tween's end must never be
  // written, not even for an instant.
  TweenDef up;
  up.x = 100;
  up.time = 100;
  up.onComplete = countCompletion();
  tweens.to(rect, up);
  engine.advance(50);
  float reached = rect.x;
  ASSERT_GT(reached, 0);
  TweenDef down;
  down.x = -200;
  down.time = 200;
  tweens.to(rect, down);
  // The 300 steps go past the first tween's end, 50 later, and the second's, 200 later. The bound
  // follows x down, so even one step upwards fails.
  for (int ms = 1; ms <= 300; ++ms) {
    engine.advance(1);
    ASSERT_LE(rect.x, reached) << ms;
    reached = rect.x;
  }
  EXPECT_EQ(rect.x, -200);
  EXPECT_EQ(completions, 0) << "the first animation never finished";
  EXPECT_FALSE(tweens.animating(rect));
}

TEST_F(TweenTest, OnlyThePropertiesTakenOverLeaveTheFirstTween) {
  TweenDef both;
  both.x = 100;
  both.alpha = 0;
  both.time = 100;
  both.onComplete = countCompletion();
  tweens.to(rect, both);
  engine.advance(40);
  TweenDef slide;
  slide.x = -100;
  slide.time = 400;
  tweens.to(rect, slide);
  // At 100 the fade ends on time although x was taken from its tween at 40; by then the slide has
  // brought x from 40 down to 19.
  engine.advance(60);
  EXPECT_EQ(rect.alpha, 0) << "the fade went on";
  EXPECT_EQ(completions, 1) << "and completed, as it finished what it still moved";
  EXPECT_LT(rect.x, 100);
  engine.advance(400);
  EXPECT_EQ(rect.x, -100);
}

TEST_F(TweenTest, ADelayedSecondTweenLetsTheFirstMoveUntilItStarts) {
  struct Case {
    double firstAfter;  ///< the first tween's own delay
    double secondAt;    ///< when the second is asked for
    double secondAfter;
  };
  // The first moving when the second is asked for; the first still waiting (it is dropped at
  // once, so it can never start later and undo the second).
  const Case cases[] = {{0, 30, 40}, {0, 30, 0}, {100, 30, 0}, {100, 30, 200}, {50, 30, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.firstAfter) + " " + std::to_string(c.secondAt) + " " + std::to_string(c.secondAfter));
    rect.x = 0;
    completions = 0;
    double t0 = engine.now();
    TweenDef first;
    first.x = 100;
    first.time = 100;
    first.delay = c.firstAfter;
    first.onComplete = countCompletion();
    tweens.to(rect, first);
    engine.advance(c.secondAt);
    float askedAt = rect.x;
    TweenDef second;
    second.x = -50;
    second.time = 100;
    second.delay = c.secondAfter;
    tweens.to(rect, second);
    float last = askedAt;
    // Runs until the second tween starts. With {0, 30, 40}, x rises from 30 to 70 meanwhile; with
    // {100, 30, 200}, the first would have started at 100, well before 230, so x staying put shows
    // that it was dropped. With no second delay the loop is skipped.
    while (engine.now() < t0 + c.secondAt + c.secondAfter) {
      engine.advance(1);
      bool firstMoving = c.firstAfter < c.secondAt;
      if (firstMoving)
        ASSERT_GE(rect.x, last) << engine.now() - t0;
      else
        ASSERT_EQ(rect.x, askedAt) << engine.now() - t0;
      last = rect.x;
    }
    // The second tween needs only 100, so the rest of the time would reveal a first one that came
    // back.
    for (int ms = 0; ms < 300; ++ms) {
      engine.advance(1);
      ASSERT_LE(rect.x, last) << engine.now() - t0;
      last = rect.x;
    }
    EXPECT_EQ(rect.x, -50);
    EXPECT_EQ(completions, 0);
  }
}

TEST_F(TweenTest, StoppingSomePropertiesLeavesTheOthersToTheirEnd) {
  rect.y = 0;
  rect.setScale(0);
  TweenDef fall;
  fall.y = 300;
  fall.time = 300;
  fall.onComplete = countCompletion();
  TweenDef grow;
  grow.toScale(2);
  grow.time = 300;
  grow.onComplete = countCompletion();
  tweens.to(rect, fall);
  tweens.to(rect, grow);
  engine.advance(100);
  // The fall moves nothing but y, so this leaves it with nothing to do and it ends without
  // completion; the scale is not part of the position and goes on growing.
  tweens.stop(rect, engine::PropPosition);
  float stoppedAt = rect.y;
  rect.y = -40;  // a finger holds it now
  engine.advance(300);
  EXPECT_EQ(rect.y, -40);
  EXPECT_GT(stoppedAt, 0);
  EXPECT_EQ(rect.xScale, 2);
  EXPECT_EQ(rect.yScale, 2);
  EXPECT_EQ(completions, 1) << "the grow's";
}

TEST(Through, MapsEachPlaceToItsNewOneLinearlyBetweenAndMovesWithTheNearestBeyond) {
  // Out of view at 0 and 1000 before, at 0 and 1100 after; in view at 400, now 500.
  auto f = engine::through({{1000, 1100}, {0, 0}, {400, 500}});
  struct Case {
    float before, after;
  };
  const Case cases[] = {{0, 0}, {400, 500}, {1000, 1100}, {200, 250}, {700, 800}, {-50, -50}, {1200, 1300}};
  // 200 is midway between 0 and 400, so it goes midway between 0 and 500; 700 likewise gives 800.
  // 1200 lies beyond 1000, which moved by 100, and moves by 100 as well. The pairs above are given
  // unsorted.
  for (const Case& c : cases) EXPECT_FLOAT_EQ(f(c.before), c.after) << c.before;
  // Without any places nothing moves.
  EXPECT_FLOAT_EQ(engine::through({})(37), 37);
}

TEST_F(TweenTest, ARemapMovesTheObjectAndSendsASlideUnderWayAndOneWaitingToTheirNewEnds) {
  rect.x = 0, rect.y = 10;
  TweenDef slide;
  slide.x = 100;
  slide.time = 100;
  slide.onComplete = countCompletion();
  tweens.to(rect, slide);
  TweenDef later;
  later.y = 50;
  later.delay = 300;
  later.time = 100;
  tweens.to(rect, later);
  engine.advance(50);
  float halfway = rect.x;
  ASSERT_GT(halfway, 0);
  ASSERT_LT(halfway, 100);
  // The first function maps x, the second y. Both the present place and the end of each tween go
  // through them: x goes from 50 to 100 with its end at 200, y from 10 to 15 with its end at 55.
  tweens.remap(
      rect, [](float v) { return v * 2; }, [](float v) { return v + 5; });
  EXPECT_FLOAT_EQ(rect.x, halfway * 2);
  EXPECT_FLOAT_EQ(rect.y, 15);
  // The clock is now at 110, past the slide's end at 100: a remap must not restart its time.
  engine.advance(60);
  EXPECT_EQ(completions, 1);
  EXPECT_FLOAT_EQ(rect.x, 200);  // the slide ends where its end was mapped
  engine.advance(400);
  EXPECT_FLOAT_EQ(rect.y, 55);  // the waiting one too
}

}  // namespace
}  // namespace engine_tests
