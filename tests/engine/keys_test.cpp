// Key presses: their names, who hears them, and the two that belong to the window.

#include "engine/keys.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/script.h"
#include "tests/engine/engine_fixture.h"

namespace engine_tests {
namespace {

using engine::Key;
using engine::KeyEvent;

// Follows key presses from their written names to whoever hears them. Names are parsed into key
// events, and the engine offers an event to the newest handler first and goes on to older ones
// until one returns true. Handlers belong to a display object and fall silent when it is hidden,
// removed or covered by a modal overlay. F11 and ctrl+Q are taken by the engine before any
// handler. The fixture logs each handler as name and key, so the order of the log is the order of
// hearing.
TEST(KeyNames, ParseAsScriptsWriteThem) {
  struct Case {
    const char* text;
    bool ok;
    Key key;
    bool ctrl, shift, alt;
  };
  const std::vector<Case> cases = {
      {"escape", true, Key::Escape, false, false, false}, {"Space", true, Key::Space, false, false, false},
      {"p", true, Key::P, false, false, false},           {"P", true, Key::P, false, false, false},
      {"f11", true, Key::F11, false, false, false},       {"ctrl+q", true, Key::Q, true, false, false},
      {"CTRL+Q", true, Key::Q, true, false, false},       {"shift+alt+enter", true, Key::Enter, false, true, true},
      {"alt+ctrl+7", true, Key::Num7, true, false, true}, {"", false, Key::Escape, false, false, false},
      {"ctrl+", false, Key::Escape, false, false, false}, {"ctrl+ctrl", false, Key::Escape, false, false, false},
      {"f13", false, Key::Escape, false, false, false},   {"esc", false, Key::Escape, false, false, false},
      {"pp", false, Key::Escape, false, false, false},    {"meta+q", false, Key::Escape, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto e = engine::parseKeyPress(c.text);
    ASSERT_EQ(e.has_value(), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(e->key, c.key);
    EXPECT_EQ(e->ctrl, c.ctrl);
    EXPECT_EQ(e->shift, c.shift);
    EXPECT_EQ(e->alt, c.alt);
  }
}

TEST(KeyNames, EveryKeyHasANameThatParsesBack) {
  std::vector<std::string> seen;
  // Relies on the key values running without gaps from 0 to Num9 as the last one; a key placed
  // after Num9 would not be covered.
  for (int i = 0; i <= static_cast<int>(Key::Num9); ++i) {
    Key k = static_cast<Key>(i);
    std::string name = engine::keyName(k);
    auto e = engine::parseKeyPress(name);
    ASSERT_TRUE(e) << name;
    EXPECT_EQ(e->key, k) << name;
    // A name used twice would parse back to only one of the two keys.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), name), 0) << name;
    seen.push_back(name);
  }
  EXPECT_EQ(engine::keyName(Key::F11), "f11");
  EXPECT_EQ(engine::keyName(Key::Z), "z");
  EXPECT_EQ(engine::keyName(Key::Num0), "0");
}

// Handlers made by listen() write to heard, which tests clear between presses so that each check
// sees one press alone.
class Keys : public EngineTest {
 protected:
  std::vector<std::string> heard;
  /// A handler owned by scope that logs what it hears under a name, and uses the key if told.
  engine::KeyHandlerId listen(engine::DisplayObject& scope, const std::string& name, bool uses) {
    // name and uses are copied because the handler outlives this call; the scope decides how long
    // it stays registered.
    return engine.keys().add(scope, [this, name, uses](const KeyEvent& e) {
      heard.push_back(name + ":" + engine::keyName(e.key));
      return uses;
    });
  }
  void press(Key k, bool ctrl = false) {
    // The time is left unset here; the engine fills it in when the key arrives.
    KeyEvent e;
    e.key = k, e.ctrl = ctrl;
    engine.keyPressed(e);
  }
  engine::Group& layer() { return engine.stage().sceneLayer(); }
};

TEST_F(Keys, TheNewestHandlerHearsFirstAndOneThatUsesTheKeyStopsIt) {
  engine::Group& screen = layer().addGroup();
  engine::Group& panel = screen.addGroup();
  listen(screen, "screen", false);
  // Registered last, the panel is asked first, and since it uses the key the screen hears nothing.
  listen(panel, "panel", true);
  press(Key::Escape);
  EXPECT_EQ(heard, (std::vector<std::string>{"panel:escape"}));

  // Once the panel is gone the screen hears it.
  panel.removeSelf();
  engine.settle();
  heard.clear();
  press(Key::Escape);
  EXPECT_EQ(heard, (std::vector<std::string>{"screen:escape"}));
}

TEST_F(Keys, HandlersThatPassHearInTurnAndTimesAreTheClocks) {
  engine::Group& screen = layer().addGroup();
  double when = -1;
  // This handler is the oldest and so the last to be asked; it gets the event only because the two
  // newer ones pass it on.
  engine.keys().add(screen, [&](const KeyEvent& e) {
    when = e.time;
    return false;
  });
  auto id = listen(screen, "second", false);
  listen(screen, "third", false);
  engine.advance(250);
  press(Key::Space);
  EXPECT_EQ(heard, (std::vector<std::string>{"third:space", "second:space"}));
  // The clock stands at 250 after the advance, and press() set no time itself.
  EXPECT_DOUBLE_EQ(when, 250);

  engine.keys().remove(id);
  heard.clear();
  press(Key::P);
  EXPECT_EQ(heard, (std::vector<std::string>{"third:p"}));
}

TEST_F(Keys, AHiddenScopeHearsNothingAndAModalOverlayHearsAlone) {
  engine::Group& shown = layer().addGroup();
  engine::Group& hidden = layer().addGroup();
  hidden.visible = false;
  listen(shown, "scene", false);
  // The newest handler, and one that uses the key: if hidden scopes were asked, it would log
  // itself and also keep the key from the scene.
  listen(hidden, "hidden", true);
  press(Key::Escape);
  EXPECT_EQ(heard, (std::vector<std::string>{"scene:escape"}));

  // An alert is modal: the scene under it hears nothing, whatever the alert's handlers do.
  // (Tab, since the alert's own Escape would close it.)
  engine.popups().alert(engine.tie(), "Title", "Message", {"OK"});
  auto& overlay = engine.stage().overlayLayer();
  ASSERT_EQ(overlay.count(), 1u);
  // Tied to the alert's own group and passing the key on, so the scene's silence comes from the
  // overlay being modal and not from a used key.
  listen(overlay.child(0), "alert", false);
  heard.clear();
  press(Key::Tab);
  EXPECT_EQ(heard, (std::vector<std::string>{"alert:tab"}));

  // Presses the alert's first button, which closes it; buttons count from 1.
  ASSERT_TRUE(engine.popups().pressAlert(1));
  engine.settle();
  heard.clear();
  press(Key::Tab);
  EXPECT_EQ(heard, (std::vector<std::string>{"scene:tab"})) << "the alert's handler died with it";
}

TEST_F(Keys, AHandlerThatRemovesAnotherOrAddsOneChangesOnlyTheNextPress) {
  engine::Group& screen = layer().addGroup();
  engine::Group& victim = screen.addGroup();
  listen(victim, "victim", false);
  // Holds a Ref and not a plain reference, because this handler runs again on the second press,
  // when the victim is already gone.
  engine.keys().add(screen, [&, victimRef = engine::Ref<engine::Group>(victim)](const KeyEvent&) {
    heard.push_back("remover");
    if (victimRef) victimRef->removeSelf();
    listen(screen, "added", false);
    return false;
  });
  press(Key::Tab);
  // The remover is newer than the victim and runs first, so the victim is dropped before its turn.
  // The handler added meanwhile has to wait for the next press.
  EXPECT_EQ(heard, (std::vector<std::string>{"remover"}));
  heard.clear();
  press(Key::Tab);
  // The second press adds yet another handler, which again is not asked in that press, so "added"
  // appears once.
  EXPECT_EQ(heard, (std::vector<std::string>{"added:tab", "remover"}));
}

TEST_F(Keys, F11AndCtrlQBelongToTheWindowAndReachNoHandler) {
  engine::Group& screen = layer().addGroup();
  // Uses every key it gets, so a window key offered to handlers first would be logged and stopped
  // here.
  listen(screen, "scene", true);
  press(Key::F11);
  EXPECT_EQ(backend.fullscreenToggles, 1);
  EXPECT_FALSE(engine.quitRequested());
  press(Key::Q);  // a plain Q is the game's
  EXPECT_FALSE(engine.quitRequested());
  press(Key::Q, true);
  EXPECT_TRUE(engine.quitRequested());
  // One entry: the plain Q got through, while F11 and ctrl+Q did not.
  EXPECT_EQ(heard, (std::vector<std::string>{"scene:q"}));
  EXPECT_EQ(engine.events().ofType("fullscreen").size(), 1u);
  EXPECT_EQ(engine.events().ofType("quit").size(), 1u);
}

TEST_F(Keys, ASceneHearsKeysAndApplicationEventsUntilItIsGone) {
  struct Listening : engine::Scene {
    using Scene::Scene;
    // Set by the factory below after construction and before the scene is shown, so didShow can
    // register handlers that write through it.
    std::vector<std::string>* log = nullptr;
    void didShow() override {
      // Registered through the scene and not through engine.keys(), so the scene's own life ends
      // it and the test need not remove it.
      onKey([this](const KeyEvent& e) {
        log->push_back(engine::keyName(e.key));
        return true;
      });
      onAppEvent([this](engine::AppEvent e) { log->push_back(e == engine::AppEvent::FocusLost ? "lost" : "other"); });
    }
  };
  engine.scenes().add("listening", [this](engine::Engine& e) {
    auto s = std::make_unique<Listening>(e);
    s->log = &heard;
    return s;
  });
  engine.scenes().add("empty", [](engine::Engine& e) { return std::make_unique<engine::Scene>(e); });
  engine.scenes().open("listening");
  engine.settle();
  press(Key::Escape);
  engine.appEvent(engine::AppEvent::FocusLost);
  EXPECT_EQ(heard, (std::vector<std::string>{"escape", "lost"}));

  // Hidden or destroyed, the scene hears nothing more.
  engine.scenes().open("empty");
  engine.settle();
  heard.clear();
  press(Key::Escape);
  engine.appEvent(engine::AppEvent::FocusLost);
  EXPECT_TRUE(heard.empty());
}

TEST_F(Keys, TheScriptPressesAKeyAndLetsOneFramePass) {
  engine::Group& screen = layer().addGroup();
  listen(screen, "scene", false);
  std::ostringstream out, err;
  engine::ScriptRunner runner(engine, {}, out);
  // Five key lines give five frames. The wait would add sixty more, so the frame count below shows
  // that it was not carried out after ctrl+q.
  std::istringstream script("key escape\nkey Space\nkey p\nkey f11\nkey ctrl+q\nwait 1000\n");
  EXPECT_EQ(runner.runAll(script, "keys.script", err), 0) << err.str();
  // The names are written in mixed case but logged as keyName gives them; f11 and ctrl+q are
  // missing because they go to the window.
  EXPECT_EQ(heard, (std::vector<std::string>{"scene:escape", "scene:space", "scene:p"}));
  EXPECT_EQ(engine.clock().frames(), 5) << "one frame a press; the run ended at ctrl+q";
  EXPECT_EQ(backend.fullscreenToggles, 1);

  // No name, an unknown name and one word too many: each gives result 2 and the same message with
  // the script's name and line number.
  for (const char* bad : {"key", "key nothing", "key escape space"}) {
    SCOPED_TRACE(bad);
    std::istringstream in(bad);
    std::ostringstream e;
    EXPECT_EQ(runner.runAll(in, "bad.script", e), 2);
    EXPECT_NE(e.str().find("bad.script:1: key takes a key name"), std::string::npos) << e.str();
  }
}

}  // namespace
}  // namespace engine_tests
