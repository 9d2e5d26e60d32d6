/*
 * Works the share and rating controls on whole launches and checks what comes out: logged events,
 * saved records, the scene that opens, and the addresses and clipboard text that reach the test
 * backend. A tap on a share control opens a popup, and endShare then finishes it as sent or
 * cancelled. A sent Twitter or Facebook share can earn the share achievement, whose screen opens
 * 510 ms later. The encoding of text for web addresses is tested by itself.
 */
#include "app/sharing.h"

#include <gtest/gtest.h>

#include "app/achievements.h"
#include "app/config.h"
#include "app/standard_screen.h"
#include "engine/dump.h"
#include "engine/share_links.h"
#include "tests/support/controls_scene.h"
#include "tests/support/game_harness.h"

namespace {

using engine::Platform;
using engine::TouchEvent;
using nlohmann::json;
using testing_support::ControlsScene;
using testing_support::GameHarness;
using testing_support::HarnessOptions;

// The quotes are there on purpose: they must reach a web address as %22.
const std::string sharedText = "I earned the \"Combo Kid\" achievement in Dolve.";

// A launch on a platform with a scene of the three share controls and a rating control, the
// way the results and achievement screens wire them; "achievement-share" is a plain scene here.
struct ShareGame {
  // The flags each change one condition of the launch. With shareScene false, "achievement-share"
  // is taken out of the harness and no plain scene replaces it, so leaving for it has to fail.
  explicit ShareGame(Platform platform, bool online = true, bool withCloseScene = true, bool shareScene = true) {
    HarnessOptions o = GameHarness::blank();
    o.platform = platform;
    o.servicesOnline = online;
    if (!shareScene) o.withoutScenes = {"achievement-share"};
    game = std::make_unique<GameHarness>(o);
    game->start();
    auto* g = &game->globals;
    // Points into this object, so a ShareGame must not be moved while its scene can still call
    // closeScene.
    int* closes = &closeSceneCalls;
    game->engine->scenes().add("controls", [g, closes, withCloseScene](engine::Engine& e) {
      // Gives a control the text to be shared; the listeners receive only the touch event, and
      // this text ends up in the message.
      auto text = [](engine::DisplayObject& c) { c.setData(std::make_unique<dolve::ShareText>(sharedText)); };
      std::vector<testing_support::Control> controls = {
          {"SHARE", [g](const TouchEvent& t) { g->sharing->shareListener(t); }, text},
          {"TWITTER", [g](const TouchEvent& t) { g->sharing->twitterListener(t); }, text},
          {"FACEBOOK", [g](const TouchEvent& t) { g->sharing->facebookListener(t); }, text},
          {"RATE",
           [g](const TouchEvent& t) {
             if (t.phase == TouchEvent::Phase::Ended) g->sharing->ratingPopup();
           }},
      };
      auto scene = std::make_unique<ControlsScene>(e, controls, nullptr);
      // Tied to the scene, so the slot does not keep a handler after the scene is gone.
      if (withCloseScene) g->closeScene.install(scene->tie(), [closes] { ++*closes; });
      return scene;
    });
    if (shareScene)
      game->engine->scenes().add("achievement-share",
                                 [](engine::Engine& e) { return std::make_unique<engine::Scene>(e); });
    game->engine->scenes().open("controls");
    game->wait(300);
  }
  // The index follows the list above: 0 SHARE, 1 TWITTER, 2 FACEBOOK, 3 RATE.
  void press(std::size_t control) { game->tap(ControlsScene::x(), ControlsScene::y(control)); }
  std::vector<std::string> analytics() {
    std::vector<std::string> out;
    for (const json& e : game->engine->events().ofType("analytics")) out.push_back(e["name"]);
    return out;
  }
  std::vector<std::string> scenesOpened() {
    std::vector<std::string> out;
    for (const json& e : game->engine->events().ofType("scene")) out.push_back(e["name"]);
    return out;
  }
  // Counts the share achievement's unlocks alone, so others sent at sign-in would not matter.
  int unlocks() {
    int n = 0;
    for (const json& e : game->engine->events().ofType("services"))
      n += e["op"] == "unlock" && e["id"] == dolve::achievementForRecord(&dolve::Records::shared)->serviceID;
    return n;
  }

  std::unique_ptr<GameHarness> game;
  int closeSceneCalls = 0;
};

TEST(Sharing, EachControlOpensItsPopupWithItsMessage) {
  const std::string web = dolve::gameConfig().webAddress;
  struct Case {
    std::size_t control;
    std::string event;
    json share;
  };
  // SHARE has no url of its own and carries the address at the end of its message; the two named
  // services get the address apart from the text.
  const Case cases[] = {
      {0, "Share", {{"message", sharedText + " " + web}, {"service", ""}, {"url", ""}}},
      {1, "Share Twitter", {{"message", sharedText}, {"service", "twitter"}, {"url", web}}},
      {2, "Share Facebook", {{"message", sharedText}, {"service", "facebook"}, {"url", web}}},
  };
  for (const Case& c : cases) {
    for (bool sound : {true, false}) {
      ShareGame s(Platform::iOS);
      s.game->globals.soundEnabled = sound;
      // Sounds logged before the press are subtracted below, leaving just the click.
      auto clicks = s.game->engine->events().ofType("sound").size();
      // Sent as two halves instead of a tap, to show that the click comes on touching down and the
      // popup only on release.
      s.game->engine->touchBegan(ControlsScene::x(), ControlsScene::y(c.control));
      EXPECT_EQ(s.game->engine->events().ofType("sound").size() - clicks, sound ? 1u : 0u) << c.event;
      EXPECT_TRUE(s.game->engine->events().ofType("share").empty());  // nothing until it is released
      s.game->engine->touchEnded(ControlsScene::x(), ControlsScene::y(c.control));
      auto shares = s.game->engine->events().ofType("share");
      ASSERT_EQ(shares.size(), 1u) << c.event;
      json got = shares[0];
      // Without the time and the type, what is left is exactly message, service and url.
      got.erase("t"), got.erase("type");
      EXPECT_EQ(got, c.share) << c.event;
      EXPECT_EQ(s.analytics().back(), c.event);
    }
  }
}

TEST(Sharing, ACompletedShareEarnsTheShareAchievementOnce) {
  struct Case {
    const char* name;
    std::size_t control;
    bool sent, online, closeSceneSet, sharedBefore;
    bool earns;
  };
  // A sent share earns through Twitter or Facebook (1 and 2) but not through SHARE (0), nor when
  // one was earned before. Being signed out holds back only the unlock event, and an empty
  // closeScene slot only the closing call; the record, the extra item and the new screen still
  // come.
  const Case cases[] = {
      {"twitter, first", 1, true, true, true, false, true},
      {"facebook, signed out", 2, true, false, true, false, true},
      {"no closeScene installed", 1, true, true, false, false, true},
      {"cancelled", 1, false, true, true, false, false},
      {"second share", 2, true, true, true, true, false},
      {"android share", 0, true, true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShareGame s(Platform::iOS, c.online, c.closeSceneSet);
    dolve::Globals& g = s.game->globals;
    // Set after the launch's sync is over, so an achievement earned earlier sends nothing and
    // unlocks() counts what this share does.
    g.records.shared = c.sharedBefore;
    int extendBefore = g.totalExtend;
    s.press(c.control);
    ASSERT_TRUE(s.game->engine->events().ofType("share").size() == 1);
    s.game->engine->popups().endShare(c.sent);
    EXPECT_EQ(s.closeSceneCalls, c.earns && c.closeSceneSet ? 1 : 0);
    EXPECT_EQ(g.records.shared, c.earns || c.sharedBefore);
    EXPECT_EQ(g.totalExtend, extendBefore + (c.earns ? 1 : 0));
    EXPECT_EQ(s.game->storedRecords()["extendItems"], g.totalExtend);  // saved
    EXPECT_EQ(s.unlocks(), c.earns && c.online ? 1 : 0);
    // The change of scene is due exactly 510 ms after the share ends: not yet at 509, done one
    // millisecond later.
    s.game->wait(509);
    EXPECT_EQ(s.game->engine->scenes().currentName(), "controls");
    s.game->wait(1);
    EXPECT_EQ(s.game->engine->scenes().currentName(), c.earns ? "achievement-share" : "controls");
  }
}

TEST(Sharing, WithoutTheShareAchievementScreenOneLineOnStandardError) {
  ShareGame s(Platform::iOS, true, true, false);
  s.press(1);
  s.game->engine->popups().endShare(true);
  // Started after the share has ended, so the one line caught belongs to the failed change of
  // scene.
  testing::internal::CaptureStderr();
  s.game->wait(510);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("achievement-share"), std::string::npos);
  EXPECT_EQ(s.game->engine->scenes().currentName(), "controls");  // the player can go on
}

TEST(Rating, ThePromptAndItsButtonsPerPlatform) {
  const auto& c = dolve::gameConfig();
  struct Case {
    Platform platform;
    int button;
    std::vector<std::string> urls;
  };
  // "No Thanks" is button 1 and opens nothing. Other uses the iOS store page.
  const Case cases[] = {
      {Platform::Android, 1, {}},
      {Platform::Android, 2, {c.androidStorePage}},
      {Platform::iOS, 2, {c.iosStorePage}},
      {Platform::Other, 2, {c.iosStorePage}},
  };
  for (const Case& k : cases) {
    ShareGame s(k.platform);
    s.press(3);
    auto alerts = s.game->engine->events().ofType("alert");
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.back()["title"], "Rate Dolve");
    EXPECT_EQ(alerts.back()["message"],
              "Thanks for playing Dolve! If you like Dolve, please let everyone know by rating it.");
    EXPECT_EQ(alerts.back()["buttons"], json({"No Thanks", "Rate"}));
    ASSERT_TRUE(s.game->engine->popups().pressAlert(k.button));
    EXPECT_EQ(s.game->backend.urls, k.urls);
    EXPECT_FALSE(s.game->engine->popups().open());
  }
}

TEST(SharePost, PercentEncodingKeepsOnlyUnreservedCharacters) {
  struct Case {
    std::string in, out;
  };
  // Encoding goes byte by byte: the two UTF-8 bytes c3 a9 of one letter become %C3%A9. A percent
  // sign is itself encoded, so text that has already been encoded would be encoded twice.
  const Case cases[] = {
      {"abcXYZ019-._~", "abcXYZ019-._~"},
      {"a b", "a%20b"},
      {"\"Combo Kid\"", "%22Combo%20Kid%22"},
      {"https://dolve.game/?a=1&b=2#c", "https%3A%2F%2Fdolve.game%2F%3Fa%3D1%26b%3D2%23c"},
      {"100%+", "100%25%2B"},
      {"\xc3\xa9", "%C3%A9"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(engine::percentEncode(c.in), c.out) << c.in;
}

TEST(SharePost, PostOpensThePageOrCopiesTheMessage) {
  const std::string web = dolve::gameConfig().webAddress;
  const std::string text = "%22Combo%20Kid%22";  // how the share text's quoted name encodes
  ShareGame s(Platform::iOS);
  s.press(1);
  s.game->engine->popups().endShare(true);
  // The share before this one earned the achievement, so its screen is already on the way. No wait
  // stands between the presses, which must reach the controls before the 510 ms are over.
  s.press(2);
  s.game->engine->popups().endShare(true);
  s.press(0);
  s.game->engine->popups().endShare(false);  // cancelled: nothing copied
  s.press(0);
  s.game->engine->popups().endShare(true);
  // Four shares in all: Twitter and Facebook open a page each, and of the two SHARE presses only
  // the completed one copies.
  ASSERT_EQ(s.game->backend.urls.size(), 2u);
  // rfind with position 0 tests how the address begins and leaves the rest open.
  EXPECT_EQ(s.game->backend.urls[0].rfind("https://twitter.com/intent/tweet?text=I%20earned%20the%20" + text, 0), 0u);
  EXPECT_NE(s.game->backend.urls[0].find("&url=https%3A%2F%2Fdolve.game"), std::string::npos);
  EXPECT_EQ(s.game->backend.urls[1].rfind("https://www.facebook.com/sharer/sharer.php?u=https%3A%2F%2Fdolve.game", 0),
            0u);
  EXPECT_NE(s.game->backend.urls[1].find("&quote=I%20earned%20the%20" + text), std::string::npos);
  auto copies = s.game->engine->events().ofType("clipboard");
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0]["text"], sharedText + " " + web);
  EXPECT_EQ(s.game->backend.clipboard, sharedText + " " + web);
  // The "Copied" notice shows, then goes, and never holds up a touch.
  auto copiedShown = [&] {
    // The alpha is checked because a notice that has faded out may still be among the objects.
    json state = engine::dumpState(*s.game->engine);
    for (const json& o : state["objects"])
      if (o["kind"] == "text" && o["text"] == "Copied" && o["alpha"].get<float>() > 0) return true;
    return false;
  };
  EXPECT_TRUE(copiedShown());
  EXPECT_FALSE(s.game->engine->popups().open());
  s.game->wait(2000);
  EXPECT_FALSE(copiedShown());
}

}  // namespace
