// Escape as the desktop's back gesture, away from the game screens: the introduction panel's
// MENU, the settings and results screens' MENU, the Cancel or CLOSE of an overlay, and nothing
// where a phone's back would have nowhere to go.

#include <gtest/gtest.h>

#include <functional>

#include "scenes/menu.h"
#include "tests/support/screen_fixture.h"

namespace {

using engine::Platform;
using Strings = std::vector<std::string>;

// Runs a table of screens and overlays through the same steps: arrange a state, press Escape, then
// compare the scenes asked for, the clicks and whatever the row checks for itself.
class BackKey : public testing_support::ScreenTest {
 protected:
  /// Escape pressed and released, then a frame passes, as the headless `key escape` does.
  void back() {
    engine::KeyEvent e;
    e.key = engine::Key::Escape;
    eng().keyPressed(e);
    game->frame();
  }
  // The cast to a reference throws when the current scene is not the menu, so a wrong screen fails
  // the test at once.
  dolve::Menu& menu() { return dynamic_cast<dolve::Menu&>(*eng().scenes().current()); }
  std::vector<nlohmann::json> events(const std::string& type) { return eng().events().ofType(type); }
};

TEST_F(BackKey, EscapeIsTheWayBackThatEachScreenOrOverlayOffers) {
  struct Case {
    const char* what;
    Platform platform;
    std::function<void()> arrange;  // opens the screen and brings it to the state
    int presses;                    // 200 ms apart
    // Compared as a whole list, so a scene asked for twice fails as surely as a wrong one.
    Strings opens;                  // the scenes asked for after the first press
    // Clicks made while arranging are not counted.
    int clicks;
    std::function<void()> check;  // what else the presses did or left alone
  };
  const Case cases[] = {
      {"the menu at rest",
       Platform::Other,
       [this] { show("menu"); },
       1,
       {},
       0,
       [this] {
         // -1 stands for no panel; 0 is the first one.
         EXPECT_EQ(menu().introShown(), -1);
         EXPECT_EQ(menu().buttonGroup().x, 0);
       }},
      {"an introduction panel shown",
       Platform::Other,
       [this] {
         show("menu");
         press("MOVES MODE");
         game->wait(600);
         ASSERT_EQ(menu().introShown(), 0);
       },
       1,
       {},
       1,
       [this] {
         EXPECT_EQ(menu().introShown(), -1);
         // The panel is back beyond the right edge, 10 past the screen's width.
         EXPECT_EQ(menu().introGroup(0).x, g().w + 10);
         EXPECT_EQ(menu().buttonGroup().x, 0);
         EXPECT_EQ(menu().logo().x, g().w / 2);
         EXPECT_FALSE(g().records.played["movesPlayed"]) << "nothing is saved";
       }},
      {"a panel while the menu leaves for its game",
       Platform::Other,
       [this] {
         show("menu");
         press("MOVES MODE");
         game->wait(600);
         // No wait follows, so Escape arrives while the menu is still leaving. The one scene asked
         // for is PLAY's, and 0 clicks show that Escape added nothing.
         game->tap(g().w / 2, g().h - 200);  // its PLAY
       },
       1,
       {"dolve"},
       0,
       {}},
      {"settings, pressed twice", Platform::Other, [this] { show("settings"); }, 2, {"menu"}, 1, {}},
      {"a results screen, pressed twice", Platform::Other, [this] { show("gamescore-timed"); }, 2, {"menu"}, 1, {}},
      {"an alert with Cancel (sign in for the leaderboard)",
       Platform::Android,
       [this] {
         game->wait(300);  // the sign-in of start-up has answered; the player signs out
         // Signed out, the player gets the alert from LEADERBOARD.
         g().services->signOut();
         show("gamescore");
         press("LEADERBOARD");
         ASSERT_EQ(eng().popups().shown().size(), 1u);
       },
       1,
       {},
       0,
       [this] {
         EXPECT_FALSE(eng().popups().open());
         ASSERT_EQ(events("alert-button").size(), 1u);
         EXPECT_EQ(events("alert-button")[0]["button"], 2) << "Cancel, not Sign In";
       }},
      {"an alert without Cancel (the rating prompt)",
       Platform::Other,
       [this] {
         // These two values put the game in the state where PLAY AGAIN brings up the prompt.
         g().gamesPlayed = 8;
         g().records.ratingEnabled = true;
         show("gamescore");
         press("PLAY AGAIN");
         ASSERT_EQ(eng().popups().shown().size(), 1u);
       },
       1,
       {},
       0,
       [this] {
         EXPECT_FALSE(eng().popups().open());
         ASSERT_EQ(events("alert-button").size(), 1u);
         EXPECT_EQ(events("alert-button")[0]["button"], 1) << "its first button, No Thanks";
         EXPECT_TRUE(events("url").empty()) << "no store page";
       }},
      {"the share popup",
       Platform::Android,
       [this] {
         show("gamescore");
         press("SHARE");
         // at() throws on an empty list, so a popup that failed to open cannot be read by mistake.
         ASSERT_TRUE(eng().popups().shown().at(0).isShare);
       },
       1,
       {},
       0,
       [this] {
         EXPECT_FALSE(eng().popups().open());
         ASSERT_EQ(events("share-ended").size(), 1u);
         EXPECT_EQ(events("share-ended")[0]["sent"], false);
         EXPECT_TRUE(events("url").empty()) << "nothing posted";
       }},
      {"a services view over a results screen",
       Platform::Other,
       [this] {
         show("gamescore");
         press("LEADERBOARD");
         ASSERT_TRUE(eng().services().viewOpen());
       },
       1,
       {},
       0,
       [this] {
         EXPECT_FALSE(eng().services().viewOpen());
         EXPECT_FALSE(eng().popups().open());
         // The view's Escape went with it: the next one is the screen's MENU.
         back();
         // The row's list of scenes has been compared before its check runs, so opening the menu
         // here does not upset it.
         game->wait(600);
         EXPECT_EQ(current(), "menu");
       }},
      {"the tutorial", Platform::Other, [this] { show("howtoplay1"); }, 1, {}, 0, {}},
      {"an achievement screen",
       Platform::Other,
       [this] {
         g().achievementQueue = dolve::AchievementQueue({"achievement-combo5"});
         g().achievementQueue.start();
         show("achievement-combo5");
       },
       1,
       {},
       0,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startGame(c.platform);
    c.arrange();
    // An ASSERT inside a lambda leaves only the lambda, so the failure has to be looked for here.
    // It ends the whole test, later rows included.
    if (HasFatalFailure()) return;
    const std::string here = current();
    // Arranging may have opened scenes already; only those after this count belong to the presses.
    const std::size_t askedBefore = scenesOpened().size();
    const int clicksBefore = clicks();

    // Taken before the first press, so the waits below do not shift with the number of presses.
    const double first = eng().now();
    for (int i = 0; i < c.presses; ++i) {
      if (i > 0) game->wait(200);
      back();
    }
    waitUntil(first + 509);
    // Left out for the row whose scene was asked for by PLAY: that change began before Escape, so
    // it may be over by now.
    if (c.opens.empty() || c.clicks > 0) {
      EXPECT_EQ(current(), here) << "nothing opens before the slide-out ends";
    }
    // Late enough for a second press at 200 ms to show its effect: a slide-out of its own would
    // end near 710 ms.
    waitUntil(first + 1200);

    Strings asked = scenesOpened();
    EXPECT_EQ(Strings(asked.begin() + static_cast<std::ptrdiff_t>(askedBefore), asked.end()), c.opens);
    EXPECT_EQ(current(), c.opens.empty() ? here : c.opens.back());
    EXPECT_EQ(clicks() - clicksBefore, c.clicks);
    // Some rows have no check, and calling an empty std::function throws.
    if (c.check) c.check();
  }
}

}  // namespace
