// The settings screen as a player meets it: the two switches with their feedback and saves,
// RATE, HOW TO PLAY and MENU.

#include <gtest/gtest.h>

#include "app/config.h"
#include "engine/services_backend.h"
#include "scenes/settings.h"
#include "tests/support/counting_store.h"
#include "tests/support/screen_fixture.h"

namespace {

using engine::Platform;

class SettingsTest : public testing_support::ScreenTest {
 protected:
  void SetUp() override { open(); }

  void open(Platform platform = Platform::Other) {
    startGame(platform);
    // Every save is counted, and still written.
    g().store = std::make_unique<testing_support::CountingStore>(std::move(g().store), saves);
    show("settings");
  }
  dolve::Settings& settings() { return *static_cast<dolve::Settings*>(eng().scenes().current()); }
  /// Taps a switch where it stands.
  void flip(engine::Text& control) {
    engine::Placement p = testing_support::onScreen(control);
    game->tap(static_cast<float>(p.tx), static_cast<float>(p.ty));
  }
  int vibrations() { return static_cast<int>(eng().events().ofType("vibrate").size()); }

  // Runs on across calls of open(), which does not reset it.
  int saves = 0;
};

TEST_F(SettingsTest, TheLayersRestWhereTheStandardScreenPutsThem) {
  EXPECT_EQ(settings().screen().titleGroup().y, 0);
  EXPECT_EQ(settings().screen().centerGroup().x, 0);
  EXPECT_EQ(settings().screen().centerGroup().y, g().h / 2 - 300);
  EXPECT_EQ(settings().screen().bottomGroup().y, g().h - 100);
  // MENU, HOW TO PLAY and RATE are not in this list; their places are checked through where()
  // below.
  EXPECT_EQ(shownTexts(), (std::vector<std::string>{"SETTINGS", "SOUND", "ON", "VIBRATION", "ON"}));
  EXPECT_EQ(where("MENU").ty, g().h - 100);
  EXPECT_EQ(where("HOW TO PLAY").ty, g().h - 200);
  EXPECT_EQ(where("RATE").ty, g().h - 300);
}

TEST_F(SettingsTest, EachSwitchFlipsBothCopiesAndSavesAtEveryTap) {
  struct Case {
    const char* name;
    // Pointers to members let one loop body check either switch, in the records and in the
    // globals.
    bool dolve::Records::*stored;
    bool dolve::Globals::*live;
    // A function and not a reference, because every open() builds a new screen with new text
    // objects.
    std::function<engine::Text&(dolve::Settings&)> control;
    int sounds, vibrations;  // when switched back on
  };
  const Case cases[] = {
      {"sound", &dolve::Records::soundEnabled, &dolve::Globals::soundEnabled,
       [](dolve::Settings& s) -> engine::Text& { return s.soundSwitch(); }, 1, 0},
      {"vibration", &dolve::Records::vibrateEnabled, &dolve::Globals::vibrateEnabled,
       [](dolve::Settings& s) -> engine::Text& { return s.vibrationSwitch(); }, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    // Zeroed after open(), so that only the taps below are counted.
    saves = 0;
    engine::Text& control = c.control(settings());

    flip(control);  // off: no feedback at all
    EXPECT_EQ(control.text(), "OFF");
    EXPECT_FALSE(g().*c.live);
    EXPECT_FALSE(g().records.*c.stored);
    // Reads back what was written, where the line above looks at the records in memory.
    EXPECT_FALSE(game->storedRecords()[std::string(c.name) == "sound" ? "soundEnabled" : "vibrateEnabled"]);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(clicks(), 0) << "the switch itself never clicks";
    EXPECT_EQ(vibrations(), 0);
    EXPECT_EQ(control.tint, (engine::Color{1, 1, 1, 1}));

    flip(control);  // on again: its feedback once, a second save, back where it was
    EXPECT_EQ(control.text(), "ON");
    EXPECT_TRUE(g().*c.live);
    EXPECT_TRUE(game->storedRecords()[std::string(c.name) == "sound" ? "soundEnabled" : "vibrateEnabled"]);
    EXPECT_EQ(saves, 2);
    // The tap that switched off added nothing, so these totals are the feedback of the second tap
    // alone.
    EXPECT_EQ(clicks(), c.sounds);
    EXPECT_EQ(vibrations(), c.vibrations);
  }
}

TEST_F(SettingsTest, SoundSwitchedOffSilencesEverythingFromThenOn) {
  flip(settings().soundSwitch());
  press("HOW TO PLAY");
  game->wait(600);
  EXPECT_EQ(current(), "howtoplay1");
  // The tutorial's first clear, which plays a sound with sound on.
  game->tap(g().w / 2 - 2 * g().spacing, g().h / 2 + 10 + g().spacing);
  game->wait(600);
  // The count covers the whole game, so the press on HOW TO PLAY must have been silent as well.
  EXPECT_EQ(clicks(), 0);
}

TEST_F(SettingsTest, RateOpensTheStorePageOfThePlatformAndTheScreenStays) {
  struct Case {
    Platform platform;
    std::string page;
  };
  // A platform that is neither Android nor iOS gets the iOS page.
  const Case cases[] = {{Platform::Android, dolve::gameConfig().androidStorePage},
                        {Platform::iOS, dolve::gameConfig().iosStorePage},
                        {Platform::Other, dolve::gameConfig().iosStorePage}};
  for (const Case& c : cases) {
    SCOPED_TRACE(engine::platformName(c.platform));
    open(c.platform);
    press("RATE");
    EXPECT_EQ(clicks(), 1);
    game->wait(600);
    EXPECT_EQ(game->backend.urls, std::vector<std::string>{c.page});
    EXPECT_TRUE(eng().events().ofType("alert").empty()) << "no prompt";
    EXPECT_EQ(current(), "settings");
  }
}

TEST_F(SettingsTest, TheButtonsLeaveOnceAndTheTutorialStillEndsInTheMenu) {
  press("MENU");
  press("HOW TO PLAY");  // during the slide-out: ignored
  game->wait(510);
  EXPECT_EQ(current(), "menu");
  // Had the second press counted, a tutorial screen would stand in this list.
  EXPECT_EQ(scenesOpened(), (std::vector<std::string>{"blank", "settings", "menu"}));

  show("settings");
  press("HOW TO PLAY");
  game->wait(510);
  EXPECT_EQ(current(), "howtoplay1");
  show("howtoplay4");
  press("LET'S PLAY");
  game->wait(510);
  EXPECT_EQ(current(), "menu");
}

TEST_F(SettingsTest, BuildingTheScreenEmptiesTheAchievementQueue) {
  // The queue is filled, started and advanced, so that entries, position and length all have
  // something to lose when the screen is built.
  g().achievementQueue = dolve::AchievementQueue({"achievement-combo5"});
  g().achievementQueue.start();
  g().achievementQueue.next();
  show("settings");
  EXPECT_TRUE(g().achievementQueue.achievementsList().empty());
  EXPECT_EQ(g().achievementQueue.currentAchievement(), 0);
  EXPECT_EQ(g().achievementQueue.achievementsListLength(), 0);
}

// A shared account whose server has not answered yet when the screen opens.
class SlowAccount : public engine::ServicesBackend {
 public:
  bool available() const override { return true; }
  std::string playerName() const override { return name; }
  bool addScore(const std::string&, long long, double) override { return true; }
  bool unlock(const std::string&, double) override { return true; }
  std::vector<engine::ScoreEntry> best(const std::string&, int) const override { return {}; }
  std::map<std::string, double> unlocked() const override { return {}; }
  bool shared() const override { return true; }
  bool poll(double) override { return std::exchange(answered, false); }
  bool busy() const override { return waiting; }
  std::string name = "Player";
  bool answered = false, waiting = true;
};

TEST_F(SettingsTest, TheNameFollowsTheAccountsAnswerThatCameAfterTheScreenOpened) {
  SlowAccount account;
  eng().services().setBackend(&account);
  show("settings");
  ASSERT_NE(testing_support::textShowing(eng(), "Player"), nullptr);
  account.name = "Ada Lovelace";
  account.answered = true;
  account.waiting = false;
  game->wait(200);
  EXPECT_EQ(testing_support::textShowing(eng(), "Player"), nullptr);
  EXPECT_NE(testing_support::textShowing(eng(), "Ada Lovelace"), nullptr);
  eng().services().setBackend(nullptr);
}

}  // namespace
