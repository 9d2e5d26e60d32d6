#pragma once
/// The whole game on the virtual clock with a player's finger on its standard screens: find a
/// control by its label or picture, press it where it stands on screen now, read the texts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/standard_screen.h"
#include "engine/button.h"
#include "tests/support/fake_sharing.h"
#include "tests/support/game_harness.h"

namespace testing_support {

/// Every object under root, depth first, back to front.
inline void eachObject(engine::DisplayObject& root, const std::function<void(engine::DisplayObject&)>& fn) {
  fn(root);
  if (root.kind() == engine::DisplayObject::Kind::Group)
    for (auto& child : static_cast<engine::Group&>(root).children()) eachObject(*child, fn);
}

/// The buttons of the scene on display whose label is label (or, for an icon, whose picture is
/// the file label).
inline std::vector<engine::Button*> buttonsNamed(engine::Engine& e, const std::string& label) {
  std::vector<engine::Button*> out;
  if (!e.scenes().current()) return out;
  eachObject(e.scenes().current()->view(), [&](engine::DisplayObject& o) {
    auto* b = dynamic_cast<engine::Button*>(&o);
    if (!b) return;
    bool icon = b->label().text().empty() && b->count() > 0 && static_cast<engine::Image&>(b->child(0)).file == label;
    if (b->label().text() == label || icon) out.push_back(b);
  });
  return out;
}

/// The texts of the scene on display, back to front.
inline std::vector<engine::Text*> texts(engine::Engine& e) {
  std::vector<engine::Text*> out;
  if (!e.scenes().current()) return out;
  eachObject(e.scenes().current()->view(), [&](engine::DisplayObject& o) {
    if (o.kind() == engine::DisplayObject::Kind::Text && !dynamic_cast<engine::Button*>(o.parent()))
      out.push_back(static_cast<engine::Text*>(&o));
  });
  return out;
}

/// The text of the scene on display showing exactly s (button labels left out); null if none.
inline engine::Text* textShowing(engine::Engine& e, const std::string& s) {
  for (engine::Text* t : texts(e))
    if (t->text() == s) return t;
  return nullptr;
}

/// Where an object's centre stands on the screen now.
inline engine::Placement onScreen(const engine::DisplayObject& o) { return engine::placementOf(o); }

class ScreenTest : public ::testing::Test {
 protected:
  /// Starts the game on a blank scene, so each test opens the screen it wants.
  void startGame(engine::Platform platform = engine::Platform::Other) {
    HarnessOptions o = GameHarness::blank();
    o.platform = platform;
    game = std::make_unique<GameHarness>(o);
    game->start();
  }
  /// Opens a scene now and lets its slide-in finish.
  void show(const std::string& scene) {
    eng().scenes().open(scene);
    eng().settle();
    game->wait(600);
  }

  dolve::Globals& g() { return game->globals; }
  engine::Engine& eng() { return *game->engine; }
  std::string current() { return eng().scenes().currentName(); }
  /// The standard screen on display.
  dolve::StandardScene& standard() {
    auto* s = dynamic_cast<dolve::StandardScene*>(eng().scenes().current());
    if (!s) throw std::runtime_error("not a standard screen: " + current());
    return *s;
  }

  /// The one button of the screen with this label (or icon picture); fails the test otherwise.
  engine::Button& button(const std::string& label) {
    auto found = buttonsNamed(eng(), label);
    EXPECT_EQ(found.size(), 1u) << "buttons labelled " << label;
    if (found.empty()) throw std::runtime_error("no button " + label);
    return *found.front();
  }
  bool hasButton(const std::string& label) { return !buttonsNamed(eng(), label).empty(); }
  /// The on-screen centre of a button, now.
  engine::Placement where(const std::string& label) { return onScreen(button(label)); }
  /// Presses a button where it stands now and releases it a frame later; returns the clock
  /// time of the release (a frame has passed since).
  double press(const std::string& label) {
    engine::Placement p = where(label);
    auto x = static_cast<float>(p.tx), y = static_cast<float>(p.ty);
    eng().touchBegan(x, y);
    game->frame();
    double released = eng().now();
    eng().touchEnded(x, y);
    game->frame();
    return released;
  }
  /// Moves the clock to time t.
  void waitUntil(double t) { game->wait(t - eng().now()); }
  /// The texts shown, as strings, back to front (button labels left out).
  std::vector<std::string> shownTexts() {
    std::vector<std::string> out;
    for (engine::Text* t : texts(eng())) out.push_back(t->text());
    return out;
  }
  /// The text object showing exactly this; null when there is none.
  engine::Text* textShowing(const std::string& s) { return testing_support::textShowing(eng(), s); }
  /// Scenes asked for since the start.
  std::vector<std::string> scenesOpened() {
    std::vector<std::string> out;
    for (auto& e : eng().events().ofType("scene")) out.push_back(e["name"]);
    return out;
  }
  std::vector<std::string> analytics() {
    std::vector<std::string> out;
    for (auto& e : eng().events().ofType("analytics")) out.push_back(e["name"]);
    return out;
  }
  /// Puts a recording fake in globals.sharing: each release of a share control adds the
  /// touched control's share text to shared, each rating prompt counts in ratingPrompts.
  void recordShares() {
    shared.clear(), ratingPrompts = 0;
    g().sharing = std::make_unique<FakeSharing>(shared, ratingPrompts);
  }
  int clicks() { return static_cast<int>(eng().events().ofType("sound").size()); }

  std::unique_ptr<GameHarness> game;
  std::vector<std::string> shared;  ///< share texts posted, with recordShares()
  int ratingPrompts = 0;            ///< rating prompts asked for, with recordShares()
};

}  // namespace testing_support
