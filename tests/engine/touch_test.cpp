// Touch routing, as a table of touches and of who hears which phase.
//
// The world of every case (content units):
//   back  B: 100x100 at (100,100)        front F: 100x100 at (180,100), above B; they overlap at x 130..150
//   group G at (400,100) with a handler; its only child C (50x50 at its origin) has none
//   screen handlers S1 then S2, scoped to the scene layer
// Log entries are "<who>:<phase>" with phase b, m, e or c.

#include "engine/touch.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/fake_backend.h"

namespace engine_tests {
namespace {

using namespace engine;
using Phase = TouchEvent::Phase;
using Log = std::vector<std::string>;

// Plays scripted touches against a small stage and compares the log of who heard which phase with
// the expected one. World wires its objects and screen handlers to one shared log, and run turns
// each step into a call on Touches with a rising time. The table test builds a new World per case.
// The later tests look at event fields, modal roots and handlers that change the stage in the
// middle of a delivery.
const char* phaseName(Phase p) {
  return p == Phase::Began ? "b" : p == Phase::Moved ? "m" : p == Phase::Ended ? "e" : "c";
}

// Members are built in the order declared, and each needs an earlier one: stage takes the
// measurer, touches the stage, and the references point into the stage. Moving a line up would use
// something not yet built.
struct World {
  testing_support::FakeBackend measurer;
  Stage stage{measurer};
  Touches touches{stage};
  Group& scene = stage.sceneLayer();
  Rect& back = scene.addRect(100, 100, {});
  Rect& front = scene.addRect(100, 100, {});
  Group& group = scene.addGroup();
  Rect& child = group.addRect(50, 50, {});
  Log log;
  std::vector<TouchEvent> events;

  World() {
    touches.setArea(640, 960);
    back.setPosition(100, 100);
    front.setPosition(180, 100);
    group.setPosition(400, 100);
    listen(back, "B");
    listen(front, "F");
    listen(group, "G");
    // Registration order is what puts S1 before S2 in the expected logs.
    touches.addScreenHandler(scene, [this](const TouchEvent& e) { heard("S1", e); });
    touches.addScreenHandler(scene, [this](const TouchEvent& e) { heard("S2", e); });
  }
  void listen(DisplayObject& o, std::string name) {
    // The name is captured by value because the handler outlives this call.
    o.onTouch = [this, name](const TouchEvent& e) { heard(name, e); };
  }
  // Both lists grow together, so index i means the same delivery in each. Tests use this to pick
  // an event by its place in the expected log; clearing one list alone breaks the match.
  void heard(const std::string& who, const TouchEvent& e) {
    log.push_back(who + ":" + phaseName(e.phase));
    events.push_back(e);
  }
};

// One step of a touch: 'b'egan, 'm'oved, 'e'nded or 'c'ancelled, at a point.
struct Step {
  char kind;
  // The defaults let a cancel be written as {'c'}, which has no point of its own.
  float x = 0, y = 0;
};

void run(World& w, const std::vector<Step>& steps) {
  double t = 0;
  for (const Step& s : steps) {
    // The first step happens at time 10, the second at 20, the third at 30; the tests of event
    // times count on this.
    t += 10;
    switch (s.kind) {
      case 'b':
        w.touches.began(s.x, s.y, t);
        break;
      case 'm':
        w.touches.moved(s.x, s.y, t);
        break;
      case 'e':
        w.touches.ended(s.x, s.y, t);
        break;
      case 'c':
        // Takes no point: the cancelled phase goes to what lies under the last one reported.
        w.touches.cancelled(t);
        break;
    }
  }
}

struct Case {
  const char* name;
  // Runs on the finished World before the first step, so it can move, hide or rewire the standard
  // objects.
  std::function<void(World&)> setup;
  std::vector<Step> steps;
  // The complete log in order; an extra delivery fails the case just as a missing one does.
  Log heard;
};

TEST(TouchRouting, WhoHearsWhat) {
  auto none = [](World&) {};
  const std::vector<Case> cases = {
      {"overlap: front to back, then screen handlers in order",
       none,
       {{'b', 140, 100}, {'e', 140, 100}},
       {"F:b", "B:b", "S1:b", "S2:b", "F:e", "B:e", "S1:e", "S2:e"}},
      {"empty space: screen handlers only", none, {{'b', 10, 900}, {'e', 10, 900}}, {"S1:b", "S2:b", "S1:e", "S2:e"}},
      {"no capture: each phase reaches what is under the finger now",
       none,
       {{'b', 220, 100}, {'m', 140, 100}, {'m', 60, 100}, {'e', 60, 100}},
       {"F:b", "S1:b", "S2:b", "F:m", "B:m", "S1:m", "S2:m", "B:m", "S1:m", "S2:m", "B:e", "S1:e", "S2:e"}},
      {"ended on another object than began",
       none,
       {{'b', 60, 100}, {'e', 220, 100}},
       {"B:b", "S1:b", "S2:b", "F:e", "S1:e", "S2:e"}},
      {"a group with a handler is hit through its child",
       none,
       {{'b', 420, 120}, {'e', 420, 120}},
       {"G:b", "S1:b", "S2:b", "G:e", "S1:e", "S2:e"}},
      {"a group is not hit beside its children", none, {{'b', 440, 100}}, {"S1:b", "S2:b"}},
      {"a second began while down is ignored",
       none,
       {{'b', 60, 100}, {'b', 220, 100}, {'e', 60, 100}},
       {"B:b", "S1:b", "S2:b", "B:e", "S1:e", "S2:e"}},
      {"moved and ended without a touch down are ignored", none, {{'m', 60, 100}, {'e', 60, 100}, {'c'}}, {}},
      {"cancelled: its own phase at the last point, once, and the touch is over",
       none,
       {{'b', 60, 100}, {'m', 220, 100}, {'c'}, {'c'}, {'m', 60, 100}, {'e', 60, 100}},
       {"B:b", "S1:b", "S2:b", "F:m", "S1:m", "S2:m", "F:c", "S1:c", "S2:c"}},
      {"a touch that begins outside the visible area reaches nothing, then or later",
       [](World& w) { w.back.setPosition(100, 955); },  // reaches below the area's bottom edge
       {{'b', 100, 1000}, {'m', 100, 955}, {'e', 100, 955}, {'b', -5, 100}, {'e', 60, 100}, {'b', 645, 100}, {'c'}},
       {}},
      {"a touch that moves out is held at the edge",
       [](World& w) { w.back.setPosition(0, 100); },  // covers x -50..50
       {{'b', 10, 100}, {'m', -40, 100}, {'e', -40, 2000}},
       {"B:b", "S1:b", "S2:b", "B:m", "S1:m", "S2:m", "S1:e", "S2:e"}},
      {"an invisible parent hides its child",
       [](World& w) { w.group.visible = false; },
       {{'b', 400, 100}},
       {"S1:b", "S2:b"}},
      {"alpha 0 on a parent hides its child", [](World& w) { w.group.alpha = 0; }, {{'b', 400, 100}}, {"S1:b", "S2:b"}},
      {"an invisible object is not hit, the one behind is",
       [](World& w) { w.front.visible = false; },
       {{'b', 140, 100}},
       {"B:b", "S1:b", "S2:b"}},
      {"alpha 0.01 still hits",
       [](World& w) { w.front.alpha = 0.01f; },
       {{'b', 140, 100}},
       {"F:b", "B:b", "S1:b", "S2:b"}},
      {"the parents' alpha multiplies down to zero",
       [](World& w) {
         // For F the product is 0.5 * 0 = 0, so it is not hit. B keeps 0.5 * 1 = 0.5 and is.
         w.scene.alpha = 0.5f;
         w.front.alpha = 0;
       },
       {{'b', 140, 100}},
       {"B:b", "S1:b", "S2:b"}},
      {"toFront changes who hears first",
       [](World& w) { w.back.toFront(); },
       {{'b', 140, 100}},
       {"B:b", "F:b", "S1:b", "S2:b"}},
      {"scaled parent: hit where the object is drawn",
       [](World& w) {
         // B, scaled the same way, covers x 100..300, so a touch at x 450 reaches F alone.
         w.scene.setScale(2);  // F now covers x 260..460, y 100..300 on screen
       },
       {{'b', 450, 290}},
       {"F:b", "S1:b", "S2:b"}},
      {"a handler removing another object under the finger: it hears nothing",
       [](World& w) {
         // F is in front and hears first, so B is gone before its turn in the same phase. The
         // handler runs again on ended and removes B a second time, which must do no harm before
         // the sweep.
         w.front.onTouch = [&w](const TouchEvent& e) {
           w.heard("F", e);
           w.back.removeSelf();
         };
       },
       {{'b', 140, 100}, {'e', 140, 100}},
       {"F:b", "S1:b", "S2:b", "F:e", "S1:e", "S2:e"}},
      {"a handler removing itself and the scope of the screen handlers",
       [](World& w) {
         // S1 and S2 are scoped to the scene, so removing it silences them within the phase being
         // delivered. On ended nothing is left to hit.
         w.front.onTouch = [&w](const TouchEvent& e) {
           w.heard("F", e);
           w.front.removeSelf();
           w.scene.removeSelf();
         };
       },
       {{'b', 140, 100}, {'e', 140, 100}},
       {"F:b"}},
      {"a removed screen handler hears nothing",
       [](World& w) {
         auto id = w.touches.addScreenHandler(w.scene, [&w](const TouchEvent& e) { w.heard("S3", e); });
         w.touches.removeScreenHandler(id);
       },
       {{'b', 10, 10}},
       {"S1:b", "S2:b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new World for each case keeps one setup's changes and log out of the next.
    World w;
    c.setup(w);
    run(w, c.steps);
    EXPECT_EQ(w.log, c.heard);
    // Sweeps while the World is still alive and after the log is checked, as some cases leave
    // removed objects behind.
    w.stage.sweep();
  }
}

TEST(TouchRouting, APointOutsideTheVisibleAreaIsHeldAtItsEdge) {
  World w;
  run(w, {{'b', 320, 480}, {'m', -40, 1200}, {'m', 700, -3}, {'e', 900, 480}});
  const std::pair<float, float> expected[] = {{0, 960}, {640, 0}, {640, 480}};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    // No object lies under any of these points, so each phase adds two events, S1's and then S2's.
    // For i = 0, 1, 2 the index is 2, 4, 6: the two moves and the end.
    const TouchEvent& e = w.events[2 + 2 * i];  // S1's copy of each phase after the first
    EXPECT_EQ(e.x, expected[i].first) << i;
    EXPECT_EQ(e.y, expected[i].second) << i;
  }
}

TEST(TouchRouting, EventsCarryTheStartPointTimeAndTarget) {
  World w;
  run(w, {{'b', 60, 110}, {'m', 140, 90}, {'e', 220, 80}});
  // Fatal on mismatch, because the indices used below are places in this log: 3 is F:m, 4 is B:m,
  // 6 is S2:m and 9 is S2:e.
  ASSERT_EQ(w.log, (Log{"B:b", "S1:b", "S2:b", "F:m", "B:m", "S1:m", "S2:m", "F:e", "S1:e", "S2:e"}));
  const TouchEvent& moved = w.events[3];
  EXPECT_EQ(moved.target, &w.front);
  EXPECT_EQ(moved.x, 140);
  EXPECT_EQ(moved.y, 90);
  // The start stays at the point of the first step while x and y follow the finger.
  EXPECT_EQ(moved.xStart, 60);
  EXPECT_EQ(moved.yStart, 110);
  EXPECT_EQ(moved.time, 20);
  EXPECT_EQ(w.events[4].target, &w.back);
  EXPECT_EQ(w.events[6].target, nullptr);  // screen handlers have no target
  EXPECT_EQ(w.events[9].xStart, 60);
  EXPECT_EQ(w.events[9].time, 30);
  EXPECT_FALSE(w.touches.down());
}

TEST(TouchRouting, ModalRootLetsOnlyItsObjectsAndScopedHandlersHear) {
  World w;
  Group& overlay = w.stage.overlayLayer().addGroup();
  Rect& panel = overlay.addRect(100, 100, {});
  panel.setPosition(60, 100);  // above B
  w.listen(panel, "P");
  // Scoped to an object inside the modal root, so it keeps hearing while S1 and S2 are shut out.
  // It hears the end at (220,100) too, where the panel is no longer under the finger.
  w.touches.addScreenHandler(panel, [&w](const TouchEvent& e) { w.heard("SP", e); });
  w.touches.setModalRoot(&overlay);

  run(w, {{'b', 60, 100}, {'e', 220, 100}});
  EXPECT_EQ(w.log, (Log{"P:b", "SP:b", "SP:e"}));
  // F lies at this point but is outside the modal root, so the hit list is empty.
  EXPECT_EQ(w.touches.hits(220, 100), std::vector<DisplayObject*>{});

  // Once the overlay goes, the modal root goes with it.
  w.log.clear();
  // The modal root is not reset by hand here; removing the group has to be enough for B, S1 and S2
  // to hear again.
  overlay.removeSelf();
  run(w, {{'b', 60, 100}, {'e', 60, 100}});
  EXPECT_EQ(w.log, (Log{"B:b", "S1:b", "S2:b", "B:e", "S1:e", "S2:e"}));
  w.stage.sweep();
}

TEST(TouchRouting, ClosingTheModalOverlayMidPhaseDoesNotLeakThatPhaseBelow) {
  // The overlay's button closes it on ended; the screen handlers of the scene below never heard
  // this touch begin, so they must not hear it end either.
  World w;
  Group& overlay = w.stage.overlayLayer().addGroup();
  Rect& button = overlay.addRect(50, 50, {});
  button.setPosition(300, 300);
  button.onTouch = [&](const TouchEvent& e) {
    w.heard("X", e);
    // The root is lifted while ended is still being delivered, before the screen handlers would
    // have their turn. Who may hear the phase must therefore not be decided anew from the changed
    // root.
    if (e.phase == Phase::Ended) {
      w.touches.setModalRoot(nullptr);
      overlay.removeSelf();
    }
  };
  w.touches.setModalRoot(&overlay);
  run(w, {{'b', 300, 300}, {'e', 300, 300}});
  EXPECT_EQ(w.log, (Log{"X:b", "X:e"}));
  w.stage.sweep();
}

TEST(TouchRouting, ScreenHandlersAddedWhileDeliveringStartWithTheNextPhase) {
  World w;
  bool added = false;
  w.back.onTouch = [&](const TouchEvent& e) {
    w.heard("B", e);
    // B hears both phases; without the flag it would register a second S3 on ended.
    if (!added) {
      added = true;
      w.touches.addScreenHandler(w.scene, [&w](const TouchEvent& e) { w.heard("S3", e); });
    }
  };
  run(w, {{'b', 60, 100}, {'e', 60, 100}});
  // S3 misses the began during which it was added, then hears ended after S1 and S2.
  EXPECT_EQ(w.log, (Log{"B:b", "S1:b", "S2:b", "B:e", "S1:e", "S2:e", "S3:e"}));
}

}  // namespace
}  // namespace engine_tests
