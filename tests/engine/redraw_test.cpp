// What lets a window draw only when the picture changed and sleep until the next thing is due.

#include "engine/redraw.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/engine/engine_fixture.h"

namespace engine_tests {
namespace {

class Redraw : public EngineTest {
 protected:
  engine::Group& layer() { return engine.stage().sceneLayer(); }
};

TEST_F(Redraw, EveryChangeToWhatIsDrawnChangesTheFingerprintAndNothingElseDoes) {
  engine::Group& g = layer().addGroup();
  engine::Image& image = g.addImage("block_red.png", 72, 72);
  engine::Sprite& sprite = g.addSprite("powerup_paint.png", 135, 72, 2);
  engine::Text& text = g.addText("20", {"Oswald-Light", 48});
  engine::Rect& rect = g.addRect(10, 10, {1, 0, 0, 1});
  engine::Group& hidden = g.addGroup();
  hidden.visible = false;
  // Its own visible flag stays true; only the parent hides it, so the fingerprint has to take the
  // parent into account.
  engine::Rect& underHidden = hidden.addRect(5, 5, {0, 0, 1, 1});

  struct Change {
    const char* what;
    std::function<void()> apply;
    // Whether the fingerprint must differ after the change; false demands that it stays the same.
    bool shows;
  };
  // The changes build on each other in this order, on one tree. "shown" undoes "hidden", and a
  // step only counts if it differs from what is already there, so moving or repeating an entry can
  // make it fail.
  const std::vector<Change> changes = {
      {"moved", [&] { image.x += 1; }, true},
      {"a parent moved", [&] { g.y += 0.5f; }, true},
      {"scaled", [&] { sprite.setScale(0.9f); }, true},
      {"faded", [&] { text.alpha = 0.5f; }, true},
      {"tinted", [&] { image.setTint(0.8f, 0.8f, 0.8f); }, true},
      {"hidden", [&] { rect.visible = false; }, true},
      {"shown", [&] { rect.visible = true; }, true},
      {"another frame", [&] { sprite.setFrame(2); }, true},
      {"another picture", [&] { image.file = "block_blue.png"; }, true},
      {"another text", [&] { text.setText("19"); }, true},
      {"recoloured text",
       [&] {
         // Assigned directly, with no setter call that could report the change.
         text.color = {1, 0, 0, 1};
       },
       true},
      {"refilled",
       [&] {
         rect.fill = {0, 1, 0, 1};
       },
       true},
      {"added",
       [&] {
         // The new rectangle becomes the last child, which is the one the next entry removes.
         g.addRect(1, 1, {1, 1, 1, 1});
       },
       true},
      {"removed", [&] { g.child(g.count() - 1).removeSelf(); }, true},
      {"restacked", [&] { image.toFront(); }, true},
      {"the background",
       [&] {
         engine.setBackground({0.2f, 0.2f, 0.2f, 1});
       },
       true},
      {"the pixel scale", [&] { engine.setPixelScale(2); }, true},
      {"inside a hidden group", [&] { underHidden.x += 10; }, false},
      {"a touch handler", [&] { image.onTouch = [](const engine::TouchEvent&) {}; }, false},
      {"the clock", [&] { engine.advance(1000); }, false},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    // Work left over from the previous change is finished first, so it cannot pass for an effect
    // of this one.
    engine.settle();
    std::uint64_t before = engine::pictureFingerprint(engine);
    EXPECT_EQ(engine::pictureFingerprint(engine), before) << "the same picture, the same fingerprint";
    c.apply();
    engine.settle();
    // Comparing the two truth values checks both directions: a change that must show and one that
    // must not.
    EXPECT_EQ(engine::pictureFingerprint(engine) != before, c.shows);
  }
}

TEST_F(Redraw, WorkIsDueAtTheNextFrameWhileAnythingMovesElseAtTheNextTimer) {
  engine::Lifetime owner;
  EXPECT_FALSE(engine::nextWork(engine)) << "at rest only an input can change anything";

  // This timer is the fallback answer for the rest of the test. The clock stays below 250 until
  // the last advance, so each time nothing moves the next work is 250 again.
  engine.clock().after(250, owner.tie(), [] {});
  EXPECT_EQ(engine::nextWork(engine), 250);

  // A tween under way needs every frame; a delayed one waits for its start timer.
  engine::Rect& r = layer().addRect(10, 10, {1, 1, 1, 1});
  // The tween waits until 50 and runs to 150: at 60 it is under way, at 160 it is over.
  engine.tweens().to(r, engine::TweenDef().toX(100).over(100).after(50));
  EXPECT_EQ(engine::nextWork(engine), 50);
  engine.advance(60);
  // nextWork gives an optional, empty when nothing is due, so it is dereferenced to compare the
  // times as doubles.
  EXPECT_DOUBLE_EQ(*engine::nextWork(engine), engine.clock().nextFrameTime());
  engine.advance(100);
  EXPECT_EQ(engine::nextWork(engine), 250) << "the tween is over";

  // A finger down.
  engine.touchBegan(5, 5);
  EXPECT_DOUBLE_EQ(*engine::nextWork(engine), engine.clock().nextFrameTime());
  engine.touchEnded(5, 5);
  EXPECT_EQ(engine::nextWork(engine), 250);

  // A frame callback, until its owner is gone.
  {
    engine::Lifetime frames;
    // The callback is tied to a lifetime local to this block and goes with it at the closing
    // brace.
    engine.clock().onFrame(frames.tie(), [] {});
    EXPECT_DOUBLE_EQ(*engine::nextWork(engine), engine.clock().nextFrameTime());
  }
  EXPECT_EQ(engine::nextWork(engine), 250);

  // One that says it has nothing to do lets the loop sleep, and still runs at every frame.
  {
    engine::Lifetime frames;
    bool busy = false;
    int runs = 0;
    // The last argument is asked whether the callback needs frames; it decides only about waking,
    // not about running.
    engine.clock().onFrame(
        frames.tie(), [&] { ++runs; }, [&] { return busy; });
    EXPECT_EQ(engine::nextWork(engine), 250);
    busy = true;
    EXPECT_DOUBLE_EQ(*engine::nextWork(engine), engine.clock().nextFrameTime());
    busy = false;
    // From 160 this goes to the frame at about 166.7, and the idle callback runs there.
    engine.advanceFrame();
    EXPECT_EQ(runs, 1);
  }
  EXPECT_EQ(engine::nextWork(engine), 250);
  owner.expire();
  // The clock passes 250, at about 266.7, with the owner already expired, so no work remains.
  engine.advance(100);
  EXPECT_FALSE(engine::nextWork(engine)) << "a dead owner's timer wakes nobody";
}

}  // namespace
}  // namespace engine_tests
