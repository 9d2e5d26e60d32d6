// The achievement screens: their words, their layout and share controls by platform, CLOSE and
// closeScene.

#include <gtest/gtest.h>

#include "app/achievements.h"
#include "tests/support/screen_fixture.h"

namespace {

using engine::Platform;
using Strings = std::vector<std::string>;

class AchievementScreen : public testing_support::ScreenTest {
 protected:
  // Called once per row or per screen in the loops below. The shares are compared as a whole list,
  // so each start must begin with an empty one.
  void start(Platform platform = Platform::Other) {
    startGame(platform);
    recordShares();
    g().gameMode = "moves";
  }
  engine::Group& center() { return standard().screen().centerGroup(); }
  /// The text's position inside the content layer.
  engine::Text& text(const std::string& s) {
    engine::Text* t = textShowing(s);
    // Throws because a function that returns a reference cannot use ASSERT_TRUE; gtest reports the
    // exception as a failure of the test.
    if (!t) throw std::runtime_error("no text " + s);
    return *t;
  }
  // A text's y is its centre, so the edges lie half a height away: y 180 and height 40 give 160
  // and 200.
  float top(const engine::Text& t) { return t.y - t.size().height / 2; }
  float bottom(const engine::Text& t) { return t.y + t.size().height / 2; }
  engine::Image* picture() {
    engine::Image* found = nullptr;
    testing_support::eachObject(center(), [&](engine::DisplayObject& o) {
      // Only direct children of the layer count, which leaves out images nested inside buttons.
      // With several matches the last one visited wins, and with none the result is null, so tests
      // assert it first.
      if (o.kind() == engine::DisplayObject::Kind::Image && o.parent() == &center())
        found = static_cast<engine::Image*>(&o);
    });
    return found;
  }
};

TEST_F(AchievementScreen, ShowsTheAchievementInItsOwnWords) {
  struct Case {
    const char* scene;
    Strings texts;  // back to front
    const char* picture;
    const char* shareText;
  };
  // The texts must match in number and order: "Dolver" has no bonus line and so three entries. A
  // null shareText stands for a screen without share buttons.
  const Case cases[] = {
      {"achievement-combo5",
       {"NEW ACHIEVEMENT", "COMBO KID", "You cleared a combo of 5 or more blocks.", "+1 PAINT"},
       "achievement_combo5.png",
       "I earned the \"Combo Kid\" achievement in Dolve."},
      {"achievement-score300",
       {"NEW ACHIEVEMENT", "MIX MASTER", "You scored over 300 points in a single game of Dolve.", "+1 EXTEND"},
       "achievement_score300.png",
       "I earned the \"Mix Master\" achievement in Dolve."},
      {"achievement-firstgame",
       {"NEW ACHIEVEMENT", "DOLVER", "You played your first game of Dolve."},
       "achievement_dolver.png",
       "I played my first game of Dolve."},
      {"achievement-share",
       {"NEW ACHIEVEMENT", "DOLVE FRIEND", "You shared Dolve! You are a true friend.", "+1 EXTEND"},
       "achievement_share.png",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    start(Platform::iOS);
    show(c.scene);
    EXPECT_EQ(shownTexts(), c.texts);
    ASSERT_TRUE(picture());
    EXPECT_EQ(picture()->file, c.picture);
    EXPECT_EQ(picture()->width, 256);
    EXPECT_EQ(picture()->height, 256);
    // Entry 1 is the achievement's name and entry 2 its description, in each of the rows.
    EXPECT_EQ(text(c.texts[1]).style().font, g().theme.subtitleFontFace);
    EXPECT_EQ(text(c.texts[2]).color, g().theme.copyFontColor);
    if (c.shareText) {
      press("share_twitter.png");
      press("share_facebook.png");
      // Both buttons must hand over the same words, once per press.
      EXPECT_EQ(shared, (Strings{c.shareText, c.shareText}));
    } else {
      EXPECT_FALSE(hasButton("share_twitter.png"));
    }
  }
}

// Goes through the game's own list, so an achievement added there is checked on all three
// platforms without a new row.
TEST_F(AchievementScreen, ShareControlsByPlatformOnEveryScreen) {
  const float h = 960;
  for (Platform platform : {Platform::Android, Platform::iOS, Platform::Other}) {
    for (const dolve::Achievement& a : dolve::achievements()) {
      std::string scene(a.scene);
      SCOPED_TRACE(scene + " on " + engine::platformName(platform));
      start(platform);
      show(scene);
      bool shares = scene != "achievement-share";
      // The share achievement's CLOSE sits 10 lower than the others: 960 - 90 = 870 against 860.
      float closeY = scene == "achievement-share" ? h - 90 : h - 100;
      EXPECT_EQ(where("CLOSE").ty, closeY);
      EXPECT_EQ(shownTexts().front(), "NEW ACHIEVEMENT");
      // Android gets one SHARE button, iOS an icon for each network, and Platform::Other neither.
      // The share achievement offers no sharing on any of them.
      EXPECT_EQ(hasButton("SHARE"), platform == Platform::Android && shares);
      EXPECT_EQ(hasButton("share_twitter.png"), platform == Platform::iOS && shares);
      EXPECT_EQ(hasButton("share_facebook.png"), platform == Platform::iOS && shares);
      if (hasButton("SHARE")) {
        // CLOSE is at 860 on the screens that have SHARE, so this is 760.
        EXPECT_EQ(where("SHARE").ty, h - 200) << "100 above CLOSE";
        EXPECT_EQ(static_cast<engine::Image&>(button("SHARE").child(0)).file, "button_hot_normal.png");
        press("SHARE");
        EXPECT_EQ(shared, Strings{std::string(a.shareText)});
      }
      if (hasButton("share_twitter.png")) {
        // The two icons stand 120 apart, evenly about the middle of the screen.
        EXPECT_EQ(where("share_twitter.png").tx, g().w / 2 - 60);
        EXPECT_EQ(where("share_facebook.png").tx, g().w / 2 + 60);
      }
    }
  }
}

TEST_F(AchievementScreen, TheContentStandsWhereEachPlatformAndLayoutPutsIt) {
  struct Case {
    const char* scene;
    Platform platform;
    // There are two layouts. Most screens shift the layer and place things from 0; the share
    // screen leaves the layer at 0 and places things by screen height. On Android the name ends up
    // at the same height either way: 285 + 180 = 465 for combo5, and 480 - 15 = 465 for share.
    float layerY;            // the content layer at rest
    float pictureY;          // within it
    float nameY;             // within it
    float wrap;              // of the description
    float iconsBelowNameBy;  // iOS: below the name's centre; < 0 for the description's height + 200
  };
  const float h = 960;
  const Case cases[] = {
      {"achievement-combo5", Platform::Android, h / 2 - 195, 0, 180, 450, 0},
      {"achievement-combo5", Platform::iOS, h / 2 - 210, 0, 180, 450, -1},
      {"achievement-combo5", Platform::Other, h / 2 - 160, 0, 180, 450, 0},
      {"achievement-firstgame", Platform::iOS, h / 2 - 210, 0, 180, 390, 205},
      {"achievement-share", Platform::Android, 0, h / 2 - 200, h / 2 - 15, 400, 0},
      {"achievement-share", Platform::iOS, 0, h / 2 - 200, h / 2 - 15, 400, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + " on " + engine::platformName(c.platform));
    start(c.platform);
    show(c.scene);
    const dolve::Achievement& a = *dolve::achievementForScene(c.scene);
    EXPECT_EQ(center().y, c.layerY);
    EXPECT_EQ(picture()->y, c.pictureY);
    engine::Text& name = text(std::string(a.name));
    EXPECT_EQ(name.y, c.nameY);
    engine::Text& description = text(std::string(a.description));
    EXPECT_EQ(description.style().wrapWidth, c.wrap);
    // The description hangs from its top edge, so a longer text grows downwards and the gap to the
    // name stays. With the name at 180, its top is at 235.
    EXPECT_FLOAT_EQ(top(description), c.nameY + 55);
    if (!a.bonusLine.empty()) {
      // The bonus line follows the description's lower edge and so moves down as the description
      // wraps onto more lines.
      EXPECT_FLOAT_EQ(text(std::string(a.bonusLine)).y, bottom(description) + 40);
      EXPECT_EQ(text(std::string(a.bonusLine)).color, (engine::Color{1, 1, 1, 1}));
    }
    if (c.platform == Platform::iOS && hasButton("share_twitter.png")) {
      // A description 60 high would put the icons 260 below the name's centre; the first-game
      // screen uses a fixed 205 whatever the height.
      float below = c.iconsBelowNameBy < 0 ? description.size().height + 200 : c.iconsBelowNameBy;
      EXPECT_FLOAT_EQ(button("share_twitter.png").y, c.nameY + below);
      EXPECT_FLOAT_EQ(button("share_facebook.png").y, c.nameY + below);
    }
  }
}

TEST_F(AchievementScreen, CloseSlidesOutAndMovesOnOnce) {
  start();
  g().achievementQueue = dolve::AchievementQueue({"achievement-combo5", "achievement-combo10"});
  g().achievementQueue.start();
  g().nextAchievement();
  game->wait(600);
  ASSERT_EQ(current(), "achievement-combo5");
  // Does not keep the view alive: it turns false once the view is destroyed, which the check near
  // the end relies on.
  engine::Ref<engine::Group> view(eng().scenes().current()->view());
  // press returns the time of the release, and the waits below count from it, so the 200 ms wait
  // between does not shift them.
  double released = press("CLOSE");
  game->wait(200);
  press("CLOSE");  // a second press while it slides away
  waitUntil(released + 500);
  EXPECT_EQ(center().x, -g().w - 100);
  EXPECT_EQ(standard().screen().bottomGroup().y, g().h + 500);
  // Brackets the change of scene: at 509 ms the old screen is still current, and 1 ms later the
  // next one has taken over.
  waitUntil(released + 509);
  EXPECT_EQ(current(), "achievement-combo5");
  game->wait(1);
  EXPECT_EQ(current(), "achievement-combo10") << "the queue moved on by one, not two";
  // Counts from 1, so 2 is the second and last entry. Had the second press acted as well, the
  // queue would have run past it.
  EXPECT_EQ(g().achievementQueue.currentAchievement(), 2);
  EXPECT_FALSE(view) << "the closed screen is gone";
  // The press during the slide is swallowed whole, without even a click sound.
  EXPECT_EQ(clicks(), 1);
}

TEST_F(AchievementScreen, ClosedWithNothingQueuedAndNoRoundBehindItLeadsToTheFirstScene) {
  // As a development start opens them: straight to the screen, no round played.
  struct Case {
    const char* name;
    bool tutorialDone;
    std::function<void()> reach;
    const char* leadsTo;
  };
  // With nothing queued, CLOSE falls back on the game's first scene: the tutorial until it is
  // completed, the menu afterwards.
  const Case cases[] = {
      {"an achievement screen", false, [this] { show("achievement-combo5"); }, "howtoplay1"},
      {"an achievement screen, tutorial done", true, [this] { show("achievement-games25"); }, "menu"},
      {"a results screen's first share", true,
       [this] {
         show("gamescore");
         press("share_twitter.png");
         // True reports the share as sent, and that is what earns the share achievement; the wait
         // then gives its screen time to open.
         ASSERT_TRUE(eng().popups().endShare(true));
         eng().settle();
         game->wait(1200);
         ASSERT_EQ(current(), "achievement-share");
       },
       "menu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startGame(Platform::iOS);
    // Has to follow startGame, which sets up the game afresh for each row.
    g().records.tutorialComplete = c.tutorialDone;
    c.reach();
    press("CLOSE");
    // 510 ms for the closing screen to slide out, then 600 for the next one to come in.
    game->wait(510 + 600);
    EXPECT_EQ(current(), c.leadsTo);
  }
}

TEST_F(AchievementScreen, CloseSceneSlidesOutTheScreenOnDisplay) {
  start(Platform::iOS);
  show("achievement-combo5");
  // Opens a second screen over the first, so the checks below show that closeScene acts on the one
  // now on display.
  show("achievement-combo10");
  g().closeScene();
  game->wait(600);
  // closeScene only moves the content out of view; unlike the CLOSE button it opens no other
  // scene.
  EXPECT_EQ(current(), "achievement-combo10");
  EXPECT_EQ(center().x, -g().w - 100);
  EXPECT_EQ(standard().screen().titleGroup().y, g().theme.titleOffscreen);
  press("CLOSE");  // gone from view: it no longer acts
  game->wait(600);
  EXPECT_EQ(current(), "achievement-combo10");
}

}  // namespace
