// The keyboard's focus ring: which controls it reaches and in what order, what Enter does, and
// when it goes away.

#include "engine/focus.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/engine/engine_fixture.h"

namespace engine_tests {
namespace {

using engine::Key;
using engine::KeyEvent;

// Presses keys on an engine with a few touchable controls and checks where the focus ring goes and
// what the controls hear. control() builds a control that writes its touches to heard, press()
// feeds a key by its script name, and focused() turns the object in the ring back into a name.
// Moving the ring must log nothing; Enter shows up as a began and ended pair. Some changes hide
// the ring at once and others at the next frame, so the tests advance a frame where one is needed.
class Focus : public EngineTest {
 protected:
  /// A control of 100 by 60 centred at (x, y) that logs every phase it hears under its name.
  engine::Rect& control(const std::string& name, float x, float y, bool focusable = true) {
    engine::Rect& r = engine.stage().sceneLayer().addRect(100, 60, {1, 1, 1, 1});
    r.setPosition(x, y);
    r.focusable = focusable;
    r.onTouch = [this, name](const engine::TouchEvent& e) {
      // Indexed by the numeric value of the phase, so the order here must stay the order of the
      // enumeration.
      const char* phase[] = {"began", "moved", "ended", "cancelled"};
      heard.push_back(name + ":" + phase[static_cast<int>(e.phase)] + "@" + std::to_string(static_cast<int>(e.x)) +
                      "," + std::to_string(static_cast<int>(e.y)));
    };
    names[&r] = name;
    return r;
  }
  void press(const std::string& text) {
    auto e = engine::parseKeyPress(text);
    // A failed assertion leaves only this helper, not the calling test; it also keeps the
    // dereference below from touching an empty result.
    ASSERT_TRUE(e) << text;
    engine.keyPressed(*e);
  }
  std::string focused() {
    engine::DisplayObject* o = engine.focus().focused();
    // An empty string means either no ring or a ring on an object not made by control(), such as
    // an alert's button; check the pointer to tell them apart.
    return o ? names[o] : "";
  }

  std::vector<std::string> heard;
  std::map<engine::DisplayObject*, std::string> names;
};

TEST_F(Focus, TabAndTheArrowsGoRoundTheReachableControlsInReadingOrder) {
  // Created out of reading order on purpose, so that an order of creation would fail the test.
  control("c", 200, 400);
  control("b", 500, 105);  // level with a: the same row
  control("a", 150, 100);
  control("d", 320, 800);
  control("hidden", 320, 600).visible = false;
  // 100 wide and centred at -200, it ends at -150, wholly left of the screen.
  control("off screen", -200, 600);
  control("not a control", 320, 700, false);
  engine.stage().sceneLayer().addRect(100, 60, {1, 1, 1, 1}).focusable = true;  // hears no touch

  struct Step {
    const char* key;
    const char* focused;
  };
  // Right and down act like tab, left and up like shift+tab. Both directions wrap: tab from d goes
  // to a, shift+tab from a to d.
  const Step steps[] = {
      {"tab", "a"},  {"tab", "b"}, {"tab", "c"},   {"tab", "d"},  {"tab", "a"},  {"shift+tab", "d"},
      {"left", "c"}, {"up", "b"},  {"right", "c"}, {"down", "d"}, {"down", "a"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.key);
    press(s.key);
    EXPECT_EQ(focused(), s.focused);
  }
  EXPECT_TRUE(heard.empty()) << "moving the ring presses nothing";

  // The first press going backwards starts from the last control.
  engine.focus().hide();
  press("up");
  EXPECT_EQ(focused(), "d");
}

TEST_F(Focus, EnterIsATouchAtTheCentreOfTheControlInTheRing) {
  control("a", 150, 100);
  control("b", 450, 300);
  press("enter");
  EXPECT_TRUE(heard.empty()) << "no ring, nothing pressed";
  press("tab");
  press("tab");
  press("enter");
  EXPECT_EQ(heard, (std::vector<std::string>{"b:began@450,300", "b:ended@450,300"}));
  EXPECT_EQ(focused(), "b") << "the ring stays on the control it pressed";

  // A finger down elsewhere: the key makes no second touch.
  heard.clear();
  // The finger is held on a while tab and enter are pressed, so an extra touch would put further
  // entries between its began and ended.
  engine.touchBegan(150, 100);
  press("tab");
  press("enter");
  engine.touchEnded(150, 100);
  EXPECT_EQ(heard, (std::vector<std::string>{"a:began@150,100", "a:ended@150,100"}));
}

TEST_F(Focus, AModalOverlayKeepsTheRingInside) {
  control("scene", 320, 100);
  int pressed = 0;
  // The callback gets the button's number counted from 1, so Go is 2.
  engine.popups().alert(engine.tie(), "Title", "Message", {"Cancel", "Go"}, [&](int n) { pressed = n; });
  press("tab");
  EXPECT_EQ(focused(), "") << "not the scene's control";
  // Together with the empty name above this shows that the ring is on one of the alert's own
  // buttons, not absent.
  ASSERT_NE(engine.focus().focused(), nullptr);
  press("tab");
  press("enter");
  EXPECT_EQ(pressed, 2);
  EXPECT_TRUE(heard.empty());
  // The ring notices that its control is gone when a frame passes, not at the press itself.
  engine.advanceFrame();
  EXPECT_FALSE(engine.focus().shown()) << "its control went with the alert";
  press("tab");
  EXPECT_EQ(focused(), "scene");
}

TEST_F(Focus, TheRingGoesAtAFingersTouchAtAKeyTheScreenUsesAndWithItsControl) {
  struct Case {
    const char* what;
    std::function<void(engine::Rect& a)> act;
  };
  const Case cases[] = {
      {"a finger touches the screen", [this](engine::Rect&) { tap(600, 900); }},
      {"the screen uses a key",
       [this](engine::Rect& a) {
         // Returning true marks the key as used, and that is what hides the ring here.
         engine.keys().add(a, [](const KeyEvent& e) { return e.key == Key::Space; });
         press("space");
       }},
      {"the control slides off the screen",
       [this](engine::Rect& a) {
         a.x = -300;
         engine.advanceFrame();
       }},
      {"the control is removed",
       [this](engine::Rect& a) {
         a.removeSelf();
         engine.advanceFrame();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty layer. Key handlers belong to their control, so the one added
    // for space goes with it and cannot affect the next case.
    engine.stage().sceneLayer().clear();
    engine.settle();
    engine::Rect& a = control("a", 150, 100);
    press("tab");
    ASSERT_EQ(focused(), "a");
    c.act(a);
    EXPECT_FALSE(engine.focus().shown());
    EXPECT_EQ(engine.focus().focused(), nullptr);
  }
}

TEST_F(Focus, TheRingFollowsItsControlAsItMoves) {
  engine::Rect& a = control("a", 150, 100);
  press("tab");
  a.x = 400;
  engine.advanceFrame();
  ASSERT_TRUE(engine.focus().shown());
  // The ring's frame is the last thing drawn, centred on the control.
  auto& root = engine.stage().root();
  // Children are drawn in order, so the last child of the root lies above everything else.
  engine::DisplayObject& frame = root.child(root.count() - 1);
  EXPECT_EQ(frame.x, 400);
  EXPECT_EQ(frame.y, 100);
}

}  // namespace
}  // namespace engine_tests
