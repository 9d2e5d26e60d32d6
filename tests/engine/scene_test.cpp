// The scene manager: the order of notifications, reuse and discarding, and scene lifetimes.

#include "engine/scene.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/engine/engine_fixture.h"

namespace engine_tests {
namespace {

using engine::Engine;
using engine::Scene;

using Log = std::vector<std::string>;

/// Logs every notification as "<event>(<name>#<instance>)".
class Recorder : public Scene {
 public:
  // The instance number tells a scene from a rebuilt one of the same name.
  Recorder(Engine& e, Log& log, int instance) : Scene(e), log_(log), instance_(instance) {}
  void create() override { note("create"); }
  void willShow() override { note("willShow"); }
  void didShow() override { note("didShow"); }
  void willHide() override { note("willHide"); }
  void didHide() override { note("didHide"); }
  void destroy() override { note("destroy"); }
  std::string id() const { return name() + "#" + std::to_string(instance_); }

 private:
  void note(const char* what) { log_.push_back(std::string(what) + "(" + id() + ")"); }
  Log& log_;
  int instance_;
};

class SceneTest : public EngineTest {
 protected:
  Log log;
  std::map<std::string, int> built;

  // The scenes log into this fixture, so they go before it does.
  void TearDown() override { engine.scenes().destroyAll(); }

  void add(const std::string& name) {
    // The name is captured by value because the factory runs long after add() has returned. The
    // count starts at 0 in the map, so the first instance is #1.
    engine.scenes().add(name, [this, name](Engine& e) { return std::make_unique<Recorder>(e, log, ++built[name]); });
  }
  void go(const std::string& name) {
    // open() only asks for the change; settle() carries it out, and the log is complete after it.
    ASSERT_TRUE(engine.scenes().open(name));
    engine.settle();
  }
  // Null if the scene on display is not a Recorder.
  Recorder* current() { return dynamic_cast<Recorder*>(engine.scenes().current()); }
};

TEST_F(SceneTest, ReplacingADiscardedSceneNotifiesInOrder) {
  add("A");
  add("B");
  go("A");
  EXPECT_EQ(log, (Log{"create(A#1)", "willShow(A#1)", "didShow(A#1)"}));
  log.clear();
  go("B");
  // The new scene is created while the old one is still up, and the old one is destroyed before
  // the new one hears didShow.
  EXPECT_EQ(log,
            (Log{"create(B#1)", "willHide(A#1)", "willShow(B#1)", "didHide(A#1)", "destroy(A#1)", "didShow(B#1)"}));
  EXPECT_EQ(engine.scenes().currentName(), "B");
  EXPECT_EQ(engine.stage().sceneLayer().count(), 1u);  // A's view went with it
  log.clear();
  go("A");
  EXPECT_EQ(log.front(), "create(A#2)");  // a discarded scene is built afresh
}

TEST_F(SceneTest, ReopeningTheSceneOnDisplayBuildsAFreshOneAndKillsTheOld) {
  add("A");
  go("A");
  // This reference is good only until the scene is opened again below, so everything is registered
  // before that.
  Scene& old = *engine.scenes().current();
  int timers = 0, frames = 0, touches = 0;
  old.after(100, [&] { ++timers; });
  old.every(10, [&] { ++timers; });
  old.onFrame([&] { ++frames; });
  old.onScreenTouch([&](const engine::TouchEvent&) { ++touches; });
  // A Ref turns false when its object is gone, where a plain reference would dangle.
  engine::Ref<engine::Rect> oldRect(old.view().addRect(10, 10, {}));
  log.clear();

  go("A");
  EXPECT_EQ(log,
            (Log{"create(A#2)", "willHide(A#1)", "willShow(A#2)", "didHide(A#1)", "destroy(A#1)", "didShow(A#2)"}));
  EXPECT_EQ(current()->id(), "A#2");
  EXPECT_FALSE(oldRect);
  // Long enough for both timers and many frames, so a callback that outlived its scene would be
  // counted.
  engine.advance(500);
  tap(5, 5);
  EXPECT_EQ(timers, 0);
  EXPECT_EQ(frames, 0);
  EXPECT_EQ(touches, 0);
}

TEST_F(SceneTest, SceneCallbacksLiveAsLongAsTheScene) {
  add("A");
  add("B");
  go("A");
  int ticks = 0, frames = 0, touches = 0;
  Scene& a = *engine.scenes().current();
  a.every(100, [&] { ++ticks; });
  a.onFrame([&] { ++frames; });
  a.onScreenTouch([&](const engine::TouchEvent&) { ++touches; });
  engine.advance(250);
  tap(1, 1);
  // The timer fires at 100 and 200, 250 ms hold 15 frames of 1000/60 ms, and a tap is two touch
  // phases, began and ended.
  EXPECT_EQ(ticks, 2);
  EXPECT_EQ(frames, 15);
  EXPECT_EQ(touches, 2);
  go("B");
  engine.advance(1000);
  tap(1, 1);
  EXPECT_EQ(ticks, 2);
  EXPECT_EQ(frames, 15);
  EXPECT_EQ(touches, 2);
}

TEST_F(SceneTest, AnUnknownNameIsReportedAndChangesNothing) {
  add("A");
  go("A");
  Scene* a = engine.scenes().current();
  log.clear();
  // The capture has to be running before open(), which writes its complaint at once.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(engine.scenes().open("nowhere"));
  std::string err = testing::internal::GetCapturedStderr();
  engine.settle();
  EXPECT_NE(err.find("nowhere"), std::string::npos) << err;
  EXPECT_EQ(engine.scenes().current(), a);
  EXPECT_FALSE(engine.scenes().changePending());
  EXPECT_TRUE(log.empty());
  auto scenes = engine.events().ofType("scene");
  // One event for A and one for the unknown name: a refused request is recorded too.
  ASSERT_EQ(scenes.size(), 2u);
  EXPECT_EQ(scenes.back()["name"], "nowhere");
}

TEST_F(SceneTest, AChangeAskedForInAHandlerHappensWhenItReturnsAtTheSameTime) {
  add("A");
  add("B");
  go("A");
  std::string during;
  engine.clock().after(123.5, engine.tie(), [&] {
    engine.scenes().open("B");
    // Read inside the handler, where the old scene must still be current although the change has
    // been asked for.
    during = engine.scenes().currentName();
  });
  double createdAt = -1;
  // Adding a name again replaces its factory, so this one, which notes the time, builds B.
  engine.scenes().add("B", [&](Engine& e) {
    createdAt = e.now();
    return std::make_unique<Recorder>(e, log, 1);
  });
  engine.advance(200);
  EXPECT_EQ(during, "A");
  EXPECT_EQ(engine.scenes().currentName(), "B");
  // The change happens right after the timer's handler, not at the end of the advance to 200.
  EXPECT_EQ(createdAt, 123.5);

  // From a touch handler too, and a change asked for while showing chains on.
  add("C");
  engine.scenes().current()->onScreenTouch([&](const engine::TouchEvent& e) {
    // Only the end of the tap asks; otherwise its beginning would ask as well.
    if (e.phase == engine::TouchEvent::Phase::Ended) engine.scenes().open("A");
  });
  engine.scenes().add("A", [&](Engine& e) {
    struct Bouncer : Recorder {
      using Recorder::Recorder;
      // Opening a scene from didShow makes one tap go from B over A to C, with the clock still at
      // 200 afterwards.
      void didShow() override { engine().scenes().open("C"); }
    };
    return std::make_unique<Bouncer>(e, log, 9);
  });
  tap(1, 1);
  EXPECT_EQ(engine.scenes().currentName(), "C");
  EXPECT_EQ(engine.now(), 200);
}

}  // namespace
}  // namespace engine_tests

namespace engine_tests {
namespace {

/// A scene that counts its frames while it exists.
class Forgetful : public Scene {
 public:
  // The counters belong to the test, so they outlive the scene and add up over its instances.
  Forgetful(Engine& e, int& frames, int& destroyed) : Scene(e), frames_(frames), destroyed_(destroyed) {}
  void create() override {
    // Capturing this is sound only because onFrame ends with the scene.
    onFrame([this] { ++frames_; });
  }
  void destroy() override { ++destroyed_; }

 private:
  int& frames_;
  int& destroyed_;
};

TEST_F(SceneTest, AHiddenSceneIsDestroyedEvenIfItNeverAskedToBe) {
  int frames = 0, destroyed = 0;
  engine.scenes().add("F", [&](Engine& e) { return std::make_unique<Forgetful>(e, frames, destroyed); });
  add("B");
  go("F");
  engine.advance(100);
  // 100 ms hold six frames.
  EXPECT_EQ(frames, 6);
  go("B");
  engine.advance(1000);
  EXPECT_EQ(frames, 6);  // nothing of it runs hidden
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(engine.stage().sceneLayer().count(), 1u);
  go("F");
  engine.advance(100);
  // Six more frames for the new instance; a callback left from the first would have counted as
  // well and pushed the sum beyond 12.
  EXPECT_EQ(frames, 12);  // built afresh, with its own callback
}

/// Lays out again on a resize, noting the size before and the size it lays out for, and places
/// a marker from the middle of the screen.
class Follower : public Scene {
 public:
  Follower(Engine& e, Log& log) : Scene(e), log_(log) {}
  void create() override {
    marker = &view().addRect(10, 10, {1, 1, 1, 1});
    marker->setPosition(engine().w() / 2 + 5, engine().h() / 2);
    anchor(*marker, [this] { return std::pair{engine().w() / 2, engine().h() / 2}; });
    onResize([this](engine::Size before) {
      log_.push_back("resized from " + std::to_string(static_cast<int>(before.width)) + "x" +
                     std::to_string(static_cast<int>(before.height)) + " to " +
                     std::to_string(static_cast<int>(engine().w())) + "x" +
                     std::to_string(static_cast<int>(engine().h())));
    });
    marker->onTouch = [this](const engine::TouchEvent& t) {
      log_.push_back(t.phase == engine::TouchEvent::Phase::Cancelled ? "touch taken away" : "touch");
    };
  }
  engine::Rect* marker = nullptr;

 private:
  Log& log_;
};

TEST_F(SceneTest, AResizeReachesAFollowingSceneAtOnceAndAnotherOnlyWithTheNextScene) {
  add("still");
  engine.scenes().add("follower", [this](Engine& e) { return std::make_unique<Follower>(e, log); });
  std::vector<engine::InputEvent> heard;
  engine.onInput(engine.tie(), [&](const engine::InputEvent& in) { heard.push_back(in); });

  go("still");
  engine.resize({444, 960});
  // The scene on display does not lay out again: it keeps its size until the next one.
  EXPECT_EQ(engine.w(), 640);
  EXPECT_EQ(engine.wantedSize(), (engine::Size{444, 960}));
  log.clear();
  go("follower");
  EXPECT_EQ(engine.w(), 444);
  auto* f = dynamic_cast<Follower*>(engine.scenes().current());
  ASSERT_NE(f, nullptr);
  EXPECT_FLOAT_EQ(f->marker->x, 227);  // built for the new size

  // A finger down on the marker is taken away: what it pressed moves.
  engine.touchBegan(227, 480);
  log.clear();
  engine.resize({475, 900});
  EXPECT_EQ(log, (Log{"touch taken away", "resized from 444x960 to 475x900"}));
  EXPECT_FLOAT_EQ(f->marker->x, 242.5f);
  EXPECT_FLOAT_EQ(f->marker->y, 450);
  // The same size again changes nothing.
  log.clear();
  engine.resize({475, 900});
  EXPECT_TRUE(log.empty());

  // Each applied resize is an input, with its new size, for a round's record.
  std::vector<engine::InputEvent> resizes;
  for (const auto& in : heard)
    if (in.kind == engine::InputEvent::Kind::Resize) resizes.push_back(in);
  ASSERT_EQ(resizes.size(), 2u);
  EXPECT_EQ(resizes[0].x, 444);
  EXPECT_EQ(resizes[1].x, 475);
  EXPECT_EQ(resizes[1].y, 900);
}

}  // namespace
}  // namespace engine_tests
