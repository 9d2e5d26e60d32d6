// The button widget and the alert and share overlays, driven through the engine's touches.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/button.h"
#include "engine/dump.h"
#include "engine/popups.h"
#include "tests/engine/engine_fixture.h"

namespace engine_tests {
namespace {

using engine::TouchEvent;
using Phase = TouchEvent::Phase;

// Plays touches against a button and against alert and share popups, then checks looks, callbacks,
// recorded events and what is left on the overlay layer. The button tests use one button of known
// area. The popup tests put a touchable object and a screen handler underneath, to count touches
// that get through, and answer popups by direct call or by tapping text found in the dump. The
// last tests tie a popup to a scene or lifetime that ends before it is answered.
struct Step {
  char kind;  // 'b'egan, 'm'oved, 'e'nded, 'c'ancelled
  float x, y;
};

class ButtonTest : public EngineTest {
 protected:
  std::vector<Phase> heard;
  std::vector<TouchEvent> events;
  // Stands after heard and events because make runs while the fixture is being built and its
  // callback writes to both.
  engine::Button& button = make();

  engine::Button& make() {
    engine::ButtonDef def;
    def.normalImage = "up.png";
    def.pressedImage = "down.png";
    def.width = 200;
    def.height = 80;
    def.label = "Go";
    def.labelColor = {1, 1, 1, 1};
    def.labelPressedColor = {1, 0, 0, 1};
    def.onEvent = [this](const TouchEvent& e) {
      heard.push_back(e.phase);
      events.push_back(e);
    };
    auto& b = engine::Button::add(engine.stage().sceneLayer(), engine, def);
    b.setPosition(320, 480);  // covers x 220..420, y 440..520
    return b;
  }
};

TEST_F(ButtonTest, FollowsItsOwnTouch) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    // One entry per step, so its length must match steps.
    std::vector<bool> pressedAfter;  // the look after each step
    // What onEvent received. Moves never appear in it, and an end appears when the finger lifts on
    // the button after beginning there.
    std::vector<Phase> heard;
  };
  const std::vector<Case> cases = {
      {"pressed and released on it", {{'b', 320, 480}, {'e', 410, 510}}, {true, false}, {Phase::Began, Phase::Ended}},
      {"moved off and back on, released on it",
       {{'b', 320, 480}, {'m', 600, 480}, {'m', 400, 500}, {'e', 400, 500}},
       {true, false, true, false},
       {Phase::Began, Phase::Ended}},
      {"moved off and released elsewhere",
       {{'b', 320, 480}, {'m', 320, 700}, {'e', 320, 700}},
       {true, false, false},
       {Phase::Began}},
      {"released elsewhere without a move", {{'b', 320, 480}, {'e', 100, 100}}, {true, false}, {Phase::Began}},
      {"cancelled while on it: the look goes, nothing acts",
       {{'b', 320, 480}, {'m', 330, 480}, {'c', 0, 0}, {'e', 330, 480}},
       {true, true, false, false},
       {Phase::Began}},
      {"began elsewhere and slid onto it",
       {{'b', 100, 480}, {'m', 320, 480}, {'e', 320, 480}},
       {false, false, false},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one button, so each must also end with the touch over, or the next began
    // would be ignored.
    heard.clear();
    std::vector<bool> pressed;
    for (const Step& s : c.steps) {
      if (s.kind == 'b') engine.touchBegan(s.x, s.y);
      if (s.kind == 'm') engine.touchMoved(s.x, s.y);
      if (s.kind == 'e') engine.touchEnded(s.x, s.y);
      if (s.kind == 'c') engine.touchCancelled();
      pressed.push_back(button.pressed());
    }
    // In the cancelled case the fourth step arrives with no touch down, so the look stays normal
    // and nothing is forwarded.
    EXPECT_EQ(pressed, c.pressedAfter);
    EXPECT_EQ(heard, c.heard);
  }
}

TEST_F(ButtonTest, ThePressedLookSwapsPicturesAndLabelColour) {
  // Relies on the button's child order: the normal picture first, the pressed one second.
  const auto& normal = button.child(0);
  const auto& down = button.child(1);
  engine.touchBegan(320, 480);
  EXPECT_FALSE(normal.visible);
  EXPECT_TRUE(down.visible);
  EXPECT_EQ(button.label().color, (engine::Color{1, 0, 0, 1}));
  engine.touchEnded(320, 480);
  EXPECT_TRUE(normal.visible);
  EXPECT_FALSE(down.visible);
  EXPECT_EQ(button.label().color, (engine::Color{1, 1, 1, 1}));
  ASSERT_EQ(events.size(), 2u);
  // The target is the button itself and not the picture or label under the finger.
  EXPECT_EQ(events[1].target, &button);
}

TEST_F(ButtonTest, AButtonRemovedWhilePressedIsNeverCalledAgain) {
  engine.touchBegan(320, 480);
  // Removed between began and moved, while the button is still following the touch.
  button.removeSelf();
  engine.touchMoved(330, 480);
  engine.touchEnded(330, 480);  // AddressSanitizer: the freed button must not be touched
  EXPECT_EQ(heard, std::vector<Phase>{Phase::Began});
}

class PopupTest : public EngineTest {
 protected:
  std::vector<int> pressed;
  std::vector<bool> shared;
  // Raised by the object and by the screen handler alike, so an unblocked tap adds four: began and
  // ended, twice each.
  int sceneHeard = 0;

  void SetUp() override {
    // Something to touch below the overlays: a full-screen object and a screen-wide handler.
    auto& under = engine.stage().sceneLayer().addRect(engine.w(), engine.h(), {});
    // Positions are centres, so half the width and height makes the object cover the whole screen.
    under.setPosition(engine.w() / 2, engine.h() / 2);
    under.onTouch = [this](const TouchEvent&) { ++sceneHeard; };
    engine.touches().addScreenHandler(engine.stage().sceneLayer(), [this](const TouchEvent&) { ++sceneHeard; });
  }
  void alert(std::vector<std::string> buttons) {
    // Tied to the engine itself, so these popups do not lose their owner during a test. The number
    // passed to the handler counts buttons from 1.
    engine.popups().alert(engine.tie(), "Title", "Message", buttons, [this](int n) { pressed.push_back(n); });
  }
  void share() {
    engine.popups().share(engine.tie(), {"hello", "twitter", "https://example.org"},
                          [this](bool sent) { shared.push_back(sent); });
  }
  /// Where a text is drawn on screen, found the way a script would: in the dump.
  std::pair<float, float> where(const std::string& text) {
    // The first text in the dump that matches wins, so labels should differ between popups open
    // together.
    nlohmann::json state = engine::dumpState(engine);
    for (auto& o : state["objects"])
      if (o["kind"] == "text" && o["text"] == text) return {o["x"].get<float>(), o["y"].get<float>()};
    // Marks the test failed but does not stop it; the point returned lies outside the screen,
    // where a touch reaches nothing.
    ADD_FAILURE() << "no text " << text;
    return {-1, -1};
  }
  void tapText(const std::string& text) {
    auto [x, y] = where(text);
    tap(x, y);
  }
};

TEST_F(PopupTest, AlertIsRecordedAndPressAlertCallsItsHandlerAndCloses) {
  alert({"Yes", "No", "Maybe"});
  ASSERT_TRUE(engine.popups().open());
  auto alerts = engine.events().ofType("alert");
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]["title"], "Title");
  EXPECT_EQ(alerts[0]["message"], "Message");
  EXPECT_EQ(alerts[0]["buttons"], (nlohmann::json{"Yes", "No", "Maybe"}));

  // With three buttons the valid numbers are 1 to 3. A number outside them is refused, calls no
  // handler and leaves the alert open.
  for (int bad : {0, 4, -1}) EXPECT_FALSE(engine.popups().pressAlert(bad)) << bad;
  EXPECT_FALSE(engine.popups().endShare(true));  // not a share popup
  EXPECT_TRUE(pressed.empty());
  EXPECT_TRUE(engine.popups().open());

  EXPECT_TRUE(engine.popups().pressAlert(3));
  EXPECT_EQ(pressed, std::vector<int>{3});
  EXPECT_FALSE(engine.popups().open());
  // Checked without advancing the clock: the overlay is gone as soon as the press returns.
  EXPECT_EQ(engine.stage().overlayLayer().count(), 0u);
  EXPECT_FALSE(engine.popups().pressAlert(1));  // nothing open any more
  EXPECT_EQ(engine.events().ofType("alert-button").at(0)["button"], 3);
}

TEST_F(PopupTest, AButtonsPressedLookEndsWithTheTouchWhereverItEnds) {
  // The face behind a button's label.
  auto faceOf = [this](const std::string& label) -> engine::Rect* {
    engine::Rect* found = nullptr;
    // Held in a std::function so that it can call itself. A match is a group that has the label
    // among its children and a rectangle as child 0, which is the face.
    std::function<void(engine::DisplayObject&)> walk = [&](engine::DisplayObject& o) {
      if (o.kind() != engine::DisplayObject::Kind::Group) return;
      auto& g = static_cast<engine::Group&>(o);
      for (auto& c : g.children()) {
        if (c->kind() == engine::DisplayObject::Kind::Text && static_cast<engine::Text&>(*c).text() == label &&
            g.child(0).kind() == engine::DisplayObject::Kind::Rect)
          found = static_cast<engine::Rect*>(&g.child(0));
        walk(*c);
      }
    };
    walk(engine.stage().overlayLayer());
    return found;
  };
  enum class Ending { OnTheOtherButton, BesideThePanel, OffTheScreen, TakenAway };
  for (Ending ending : {Ending::OnTheOtherButton, Ending::BesideThePanel, Ending::OffTheScreen, Ending::TakenAway}) {
    SCOPED_TRACE(static_cast<int>(ending));
    pressed.clear();
    alert({"Yes", "No"});
    // Fetched again each round, since the alert and its face are gone once the round ends.
    engine::Rect* yes = faceOf("Yes");
    ASSERT_TRUE(yes);
    engine::Color normal = yes->fill;
    auto [x, y] = where("Yes");
    engine.touchBegan(x, y);
    // Without this the comparison after the touch would hold even for a button that never changed
    // its look.
    ASSERT_NE(yes->fill, normal);
    auto [nx, ny] = where("No");
    std::pair<float, float> to = ending == Ending::OnTheOtherButton ? std::pair{nx, ny}
                                 : ending == Ending::BesideThePanel ? std::pair{5.0f, 5.0f}
                                                                    : std::pair{320.0f, 2000.0f};
    // (5, 5) is on the screen but beside the panel, while y 2000 is far below the bottom edge.
    // TakenAway also moves there before it is cancelled.
    engine.touchMoved(to.first, to.second);
    if (ending == Ending::TakenAway)
      engine.touchCancelled();
    else
      engine.touchEnded(to.first, to.second);
    EXPECT_EQ(yes->fill, normal);
    EXPECT_TRUE(pressed.empty());
    // Closes the alert so that the next round starts with none open. The 2 it records is cleared
    // at the top of the loop.
    ASSERT_TRUE(engine.popups().pressAlert(2));
  }
}

TEST_F(PopupTest, NothingBelowAnOpenAlertHearsTouches) {
  alert({"Yes", "No"});
  // Two opposite corners and the middle, so the alert must block beside its panel as well as on
  // it.
  for (auto [x, y] : {std::pair{1.0f, 1.0f}, {320.0f, 480.0f}, {639.0f, 959.0f}}) tap(x, y);
  // A drag across the screen adds the moved phase, which the taps above do not have.
  engine.touchBegan(1, 1);
  engine.touchMoved(320, 480);
  engine.touchEnded(600, 900);
  EXPECT_EQ(sceneHeard, 0);
  EXPECT_TRUE(pressed.empty());
  ASSERT_TRUE(engine.popups().pressAlert(1));
  // The same corner that was blocked before, which shows that the alert was what kept the touches
  // away.
  tap(1, 1);
  EXPECT_EQ(sceneHeard, 4);  // the object and the screen handler, twice each
}

TEST_F(PopupTest, ARealTapOnAnAlertButtonPressesItAndNothingBelowHearsIt) {
  alert({"Yes", "No"});
  tapText("No");
  EXPECT_EQ(pressed, std::vector<int>{2});
  EXPECT_FALSE(engine.popups().open());
  // The alert closes during the ended phase, and that same phase must not go on to what lies
  // below.
  EXPECT_EQ(sceneHeard, 0);
}

TEST_F(PopupTest, ATouchMustBeginAndEndOnTheSameButton) {
  alert({"Yes", "No"});
  auto [x1, y1] = where("Yes");
  auto [x2, y2] = where("No");
  engine.touchBegan(x1, y1);
  engine.touchMoved(x2, y2);
  // The end on No must not press it, because the touch began on Yes, and Yes must not count as
  // pressed either.
  engine.touchEnded(x2, y2);
  EXPECT_TRUE(pressed.empty());
  EXPECT_TRUE(engine.popups().open());
  // The failed press leaves nothing behind: a complete tap still works.
  tapText("Yes");
  EXPECT_EQ(pressed, std::vector<int>{1});
}

TEST_F(PopupTest, ACancelledTouchPressesNoButton) {
  alert({"Yes", "No"});
  auto [x, y] = where("Yes");
  engine.touchBegan(x, y);
  engine.touchCancelled();
  EXPECT_TRUE(pressed.empty());
  ASSERT_TRUE(engine.popups().open());
  // No button keeps its pressed look.
  std::function<void(const engine::DisplayObject&)> look = [&](const engine::DisplayObject& o) {
    if (o.kind() == engine::DisplayObject::Kind::Rect) {
      EXPECT_NE(static_cast<const engine::Rect&>(o).fill, engine::PopupStyle().buttonPressed);
    } else if (o.kind() == engine::DisplayObject::Kind::Group) {
      for (auto& child : static_cast<const engine::Group&>(o).children()) look(*child);
    }
  };
  look(engine.stage().overlayLayer());
  tapText("No");
  EXPECT_EQ(pressed, std::vector<int>{2});
}

TEST_F(PopupTest, AnAlertWithoutButtonsGetsOk) {
  alert({});
  // An empty list becomes a single button, so 2 is already out of range.
  EXPECT_FALSE(engine.popups().pressAlert(2));
  tapText("OK");
  EXPECT_EQ(pressed, std::vector<int>{1});
}

TEST_F(PopupTest, ShareReportsWhetherThePostWasSent) {
  share();
  auto shares = engine.events().ofType("share");
  ASSERT_EQ(shares.size(), 1u);
  EXPECT_EQ(shares[0]["service"], "twitter");
  EXPECT_FALSE(engine.popups().pressAlert(1));  // not an alert
  EXPECT_TRUE(engine.popups().endShare(true));
  share();
  EXPECT_TRUE(engine.popups().endShare(false));
  EXPECT_FALSE(engine.popups().endShare(true));  // none open
  share();
  tapText("Post");
  share();
  tapText("Cancel");
  // In order: endShare(true), endShare(false), Post and Cancel. The refused calls in between add
  // nothing.
  EXPECT_EQ(shared, (std::vector<bool>{true, false, true, false}));
  auto ended = engine.events().ofType("share-ended");
  // One event per share, whether it was ended by a call or by a tap.
  ASSERT_EQ(ended.size(), 4u);
  EXPECT_EQ(ended[0]["sent"], true);
  EXPECT_EQ(ended[1]["sent"], false);
  EXPECT_EQ(sceneHeard, 0);
}

TEST_F(PopupTest, PostGoesToTheSystemsShareSheetWhereThereIsOne) {
  backend.hasShareSheet = true;
  share();
  tapText("Post");
  ASSERT_EQ(backend.sheets.size(), 1u);
  EXPECT_TRUE(backend.urls.empty());  // no compose page besides
  EXPECT_TRUE(backend.clipboard.empty());
  EXPECT_EQ(engine.events().ofType("share-sheet").size(), 1u);
  EXPECT_EQ(shared, std::vector<bool>{true});
  // Turned off between two shares of the same engine, so the choice has to be made anew for each
  // one.
  backend.hasShareSheet = false;
  share();
  tapText("Post");
  EXPECT_EQ(backend.sheets.size(), 1u);
  EXPECT_EQ(backend.urls.size(), 1u);  // the compose page, as without a sheet
}

TEST_F(PopupTest, AnAlertOpenedFromAnAlertHandlerIsTheNewTop) {
  // The handler opens the next alert while the first is being answered. Closing the first must not
  // take the new one down with it.
  engine.popups().alert(engine.tie(), "First", "", {"Again"}, [this](int) { alert({"Done"}); });
  tapText("Again");
  ASSERT_TRUE(engine.popups().open());
  tapText("Done");
  // The first alert's handler records nothing, so this 1 comes from Done.
  EXPECT_EQ(pressed, std::vector<int>{1});
  EXPECT_FALSE(engine.popups().open());
  // Both alerts have left the layer, the first one included.
  EXPECT_EQ(engine.stage().overlayLayer().count(), 0u);
}

}  // namespace
}  // namespace engine_tests

namespace engine_tests {
namespace {

/// A scene whose alert and share handlers reach into the scene itself.
class AskingScene : public engine::Scene {
 public:
  AskingScene(engine::Engine& e, bool share) : Scene(e), share_(share) {}
  // Ties the popup to the scene, so the popup loses its owner when the scene goes. Text and
  // buttons are the same as in the plain popup tests.
  void didShow() override {
    if (share_)
      engine().popups().share(tie(), {"hello", "", ""}, [this](bool sent) { answers.push_back(sent ? 2 : 1); });
    else
      engine().popups().alert(tie(), "Title", "Message", {"Yes", "No"}, [this](int n) { answers.push_back(n); });
  }
  // Lives in the scene, so a handler called after the scene is gone would write to freed memory.
  std::vector<int> answers;

 private:
  bool share_;
};

class PopupOwnerTest : public PopupTest {
 protected:
  // Ends the scenes while the engine and the fixture are still whole, before any member is
  // destroyed.
  void TearDown() override { engine.scenes().destroyAll(); }
  void open(const std::string& name) {
    engine.scenes().open(name);
    // Lets the change of scene finish, so the checks after it see the old scene gone and the new
    // one shown.
    engine.settle();
  }
};

TEST_F(PopupOwnerTest, APopupClosesWithoutItsHandlerOnceItsOwnerIsGone) {
  for (bool isShare : {false, true}) {
    SCOPED_TRACE(isShare ? "share" : "alert");
    // Added under the same name in each round with another kind of popup, so the second round
    // needs the newer maker to be the one used.
    engine.scenes().add("asking", [isShare](engine::Engine& e) { return std::make_unique<AskingScene>(e, isShare); });
    engine.scenes().add("other", [](engine::Engine& e) { return std::make_unique<engine::Scene>(e); });
    // One that lives as long as the application, below the scene's own.
    alert({"Later"});
    open("asking");
    // The application's alert and the scene's popup above it.
    ASSERT_EQ(engine.stage().overlayLayer().count(), 2u);
    open("other");
    EXPECT_EQ(engine.stage().overlayLayer().count(), 1u);
    EXPECT_EQ(engine.events().ofType("popup-dropped").back()["share"], isShare);
    // What was below is on top again and answers as before; nothing reached the gone scene.
    EXPECT_FALSE(engine.popups().endShare(true));
    tapText("Later");
    EXPECT_EQ(pressed, std::vector<int>{1});
    EXPECT_FALSE(engine.popups().open());
    // A share dropped with its owner is not reported as ended, neither sent nor unsent.
    EXPECT_EQ(engine.events().ofType("share-ended").size(), 0u);
    pressed.clear();
  }
}

TEST_F(PopupOwnerTest, AnOwnerThatIsAlreadyGoneShowsNothing) {
  engine::Lifetime owner;
  // The tie is taken after the owner expired, so the popup must not appear even for a moment.
  owner.expire();
  engine.popups().alert(owner.tie(), "Title", "Message", {"Yes"}, [this](int n) { pressed.push_back(n); });
  engine.popups().share(owner.tie(), {"hello", "", ""}, [this](bool) { pressed.push_back(0); });
  EXPECT_FALSE(engine.popups().open());
  EXPECT_EQ(engine.stage().overlayLayer().count(), 0u);
}

TEST_F(PopupOwnerTest, APopupWhoseOwnerGoesWhileItIsPressedCallsNothing) {
  // Held by pointer so that the owner can be destroyed in the middle of the touch.
  auto owner = std::make_unique<engine::Lifetime>();
  engine.popups().alert(owner->tie(), "Title", "Message", {"Yes"}, [this](int n) { pressed.push_back(n); });
  auto [x, y] = where("Yes");
  engine.touchBegan(x, y);
  owner.reset();  // no event between: the popup is still up when the finger lifts
  // Goes straight to the touches instead of through engine.touchEnded, so the button's own press
  // has to find the owner gone.
  engine.touches().ended(x, y, engine.now());
  EXPECT_TRUE(pressed.empty());
  // The press still closes the popup, though it has nobody left to answer.
  EXPECT_FALSE(engine.popups().open());
}

}  // namespace
}  // namespace engine_tests
