// The main menu as a player meets it: the mode buttons and their introductions, the icon row
// of each platform, the Google Play Games sign-in icon, and leaving.

#include <gtest/gtest.h>

#include "app/services.h"
#include "scenes/menu.h"
#include "tests/support/fake_services.h"
#include "tests/support/game_harness.h"

namespace {

using engine::Platform;
using testing_support::GameHarness;
using testing_support::HarnessOptions;

struct Point {
  float x, y;
};

// Each test starts on a running menu for Platform::Other. A test that needs another platform calls
// startMenu again, which replaces the whole harness. Controls are pressed by screen position
// rather than by object, so the position helpers must follow the menu's layout.
class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override { startMenu(); }

  void startMenu(Platform platform = Platform::Other) {
    HarnessOptions o;
    o.platform = platform;
    o.firstScene = "menu";
    // The new harness is built before the old one is destroyed. References taken earlier through
    // g(), eng() or menu() dangle after this line.
    game = std::make_unique<GameHarness>(o);
    game->start();
    game->wait(600);  // slid in
  }
  /// Opens the menu afresh, as coming back from another screen does.
  void reopenMenu() {
    // Unlike startMenu, this keeps the harness, so records, services and logged events carry over
    // into the new menu.
    eng().scenes().open("menu");
    eng().settle();
    game->wait(600);
  }

  dolve::Globals& g() { return game->globals; }
  engine::Engine& eng() { return *game->engine; }
  // The cast is unchecked: call this while the menu is the current scene, not after a game screen
  // has opened.
  dolve::Menu& menu() { return *static_cast<dolve::Menu*>(eng().scenes().current()); }

  // Where the controls stand once the menu or a panel has slid in.
  Point modeButton(int i) { return {g().w / 2, g().h / 2 - 20 + 100.0f * static_cast<float>(i)}; }
  Point panelPlay() { return {g().w / 2, g().h - 200}; }
  Point panelMenu() { return {g().w / 2, g().h - 100}; }
  // The icon group rests at h - 55 and its children sit at -10 inside it, which gives h - 65. The
  // argument is the offset from the middle that iconRow() reports.
  Point icon(float dx) { return {g().w / 2 + dx, g().h - 65}; }

  void press(Point p) { game->tap(p.x, p.y); }
  /// The icon images of the row, left to right, with their centres from the middle.
  std::vector<std::pair<std::string, float>> iconRow() {
    std::vector<std::pair<std::string, float>> out;
    for (auto& c : menu().iconGroup().children()) {
      // Whatever is not a Sprite is cast to Image, so the row must hold just these two kinds.
      std::string file = c->kind() == engine::DisplayObject::Kind::Sprite ? static_cast<engine::Sprite&>(*c).file
                                                                          : static_cast<engine::Image&>(*c).file;
      out.emplace_back(file, c->x - g().w / 2);
    }
    return out;
  }
  // The list covers the harness's whole life and therefore begins with the "menu" opened at
  // launch.
  std::vector<std::string> scenesOpened() {
    std::vector<std::string> out;
    for (auto& e : eng().events().ofType("scene")) out.push_back(e["name"]);
    return out;
  }
  // A running total since the harness started; to test one action, compare the counts before and
  // after it.
  int sounds() { return static_cast<int>(eng().events().ofType("sound").size()); }
  /// The texts of a panel, back to front, button labels left out.
  std::vector<std::string> panelTexts(int mode) {
    std::vector<std::string> out;
    for (auto& c : menu().introGroup(static_cast<std::size_t>(mode)).children())
      if (c->kind() == engine::DisplayObject::Kind::Text) out.push_back(static_cast<engine::Text&>(*c).text());
    return out;
  }

  std::unique_ptr<GameHarness> game;
};

TEST_F(MenuTest, SlidesInToItsRestingPlaces) {
  EXPECT_EQ(menu().logo().x, g().w / 2);
  EXPECT_EQ(menu().logo().y, g().h / 2 - 270);
  EXPECT_EQ(menu().buttonGroup().y, g().h / 2 - 20);
  EXPECT_EQ(menu().iconGroup().y, g().h - 55);
  // The introduction panels wait 20 beyond the right edge until a mode is chosen.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(menu().introGroup(i).x, g().w + 20);
}

struct ModeCase {
  // The index serves three purposes: the button's place in the column, the panel's number in
  // introGroup, and the value introShown() reports.
  int button;
  std::string scene;
  std::string played;  ///< its first-play key
  std::vector<std::string> texts;
};

const ModeCase modeCases[] = {
    {0,
     "dolve",
     "movesPlayed",
     {"MOVES MODE", "Score as many points as you can in 20 moves. Dolves don't count as moves."}},
    {1,
     "dolve-timed",
     "timedPlayed",
     {"TIMED MODE", "Play Dolve against the clock. Score as many points as you can in 60 seconds."}},
    {2,
     "dolve-speed",
     "speedPlayed",
     {"SPEED MODE",
      "Score enough points before the shrinking blocks disappear to reach the next level and keep your game going."}},
};

TEST_F(MenuTest, EachModeIsIntroducedUntilItHasBeenPlayedThenOpensDirectly) {
  for (const ModeCase& c : modeCases) {
    SCOPED_TRACE(c.scene);
    // The previous pass ended on a game screen, so a new harness is needed before menu() may be
    // used again.
    startMenu();
    // Kept as text so that a later comparison shows that opening and closing the introduction
    // wrote nothing.
    std::string storedBefore = game->storedRecords().dump();

    // First choice: the introduction, nothing started, nothing saved.
    press(modeButton(c.button));
    game->wait(600);
    EXPECT_EQ(menu().introShown(), c.button);
    EXPECT_EQ(menu().introGroup(static_cast<std::size_t>(c.button)).x, 0);
    // Everything moves left by the width plus 20. At a width of 640 the logo goes from 320 to
    // -340, and the two groups from 0 to -660.
    EXPECT_EQ(menu().logo().x, g().w / 2 - g().w - 20);
    EXPECT_EQ(menu().buttonGroup().x, -g().w - 20);
    EXPECT_EQ(menu().iconGroup().x, -g().w - 20);
    EXPECT_EQ(panelTexts(c.button), c.texts);
    EXPECT_EQ(eng().scenes().currentName(), "menu");

    // MENU slides back; choosing the mode again introduces it again.
    press(panelMenu());
    game->wait(600);
    EXPECT_EQ(menu().introShown(), -1);
    EXPECT_EQ(menu().logo().x, g().w / 2);
    EXPECT_EQ(menu().buttonGroup().x, 0);
    // A closed panel rests 10 beyond the edge, not at the 20 where it first waited, so the two
    // values must not be merged.
    EXPECT_EQ(menu().introGroup(static_cast<std::size_t>(c.button)).x, g().w + 10);
    EXPECT_EQ(game->storedRecords().dump(), storedBefore);
    press(modeButton(c.button));
    game->wait(600);
    EXPECT_EQ(menu().introShown(), c.button);

    // PLAY opens the game 510 ms after the release; the game screen sets the flag.
    press(panelPlay());
    EXPECT_EQ(menu().introGroup(static_cast<std::size_t>(c.button)).x, 0) << "the panel drops, keeping its x";
    game->wait(490);  // 507 ms after the release: slid out, not yet gone
    EXPECT_EQ(menu().introGroup(static_cast<std::size_t>(c.button)).y, g().h + 100);
    EXPECT_EQ(menu().logo().y, -200);
    EXPECT_EQ(eng().scenes().currentName(), "menu");
    // 507 + 4 = 511 ms, just past the 510 ms at which the game opens.
    game->wait(4);
    EXPECT_EQ(eng().scenes().currentName(), c.scene);
    EXPECT_TRUE(g().records.played[c.played]);

    // Back at the menu the button opens the game without its introduction.
    reopenMenu();
    press(modeButton(c.button));
    // This has to be read before the wait, while the menu is still the current scene.
    EXPECT_EQ(menu().introShown(), -1);
    game->wait(510);
    EXPECT_EQ(eng().scenes().currentName(), c.scene);
  }
}

TEST_F(MenuTest, APressWhileLeavingIsIgnored) {
  // With both modes marked as played, either button would open its game directly, so no panel gets
  // in the way of the second press.
  g().records.played["movesPlayed"] = g().records.played["timedPlayed"] = true;
  press(modeButton(0));
  // Counted after the first press, so its own click is already included.
  int clicks = sounds();
  // 200 ms falls inside the 510 ms the menu takes to leave; the later 400 ms carries the test past
  // it.
  game->wait(200);
  press(modeButton(1));
  EXPECT_EQ(sounds(), clicks) << "no click either";
  game->wait(400);
  EXPECT_EQ(eng().scenes().currentName(), "dolve");
  EXPECT_EQ(scenesOpened(), (std::vector<std::string>{"menu", "dolve"}));
}

struct RowCase {
  Platform platform;
  std::vector<std::pair<std::string, float>> icons;
};

TEST_F(MenuTest, EachPlatformHasItsIconRow) {
  // Icons are 90 apart and centred, so a row of n starts at -90 * (n - 1) / 2: four start at -135,
  // three at -90, two at -45.
  const RowCase cases[] = {
      {Platform::Android,
       {{"button_google_games.png", -135},
        {"button_leaderboard_normal.png", -45},
        {"button_trophy_normal.png", 45},
        {"button_settings_normal.png", 135}}},
      {Platform::iOS, {{"button_trophy_normal.png", -45}, {"button_settings_normal.png", 45}}},
      {Platform::Other,
       {{"button_leaderboard_normal.png", -90}, {"button_trophy_normal.png", 0}, {"button_settings_normal.png", 90}}},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(engine::platformName(c.platform));
    startMenu(c.platform);
    EXPECT_EQ(iconRow(), c.icons);
    // The pointer is null on the other platforms, so it may be dereferenced on Android alone.
    EXPECT_EQ(menu().googleGamesIcon() != nullptr, c.platform == Platform::Android);
    for (auto& icon : menu().iconGroup().children()) EXPECT_EQ(icon->y, -10);
  }
}

TEST_F(MenuTest, TheIconsOpenTheServicesViews) {
  auto fake = std::make_unique<testing_support::FakeServices>();
  // Moving the unique_ptr hands over ownership but leaves the object in place, so this reference
  // stays valid as long as g().services is not replaced.
  testing_support::FakeServices& services = *fake;
  g().services = std::move(fake);
  const std::vector<std::string>& calls = services.views;
  press(icon(-90));
  press(icon(0));
  EXPECT_EQ(calls, (std::vector<std::string>{"leaderboards:none", "achievements"}));
  // The total is two for two presses, so opening the menu itself made no sound.
  EXPECT_EQ(sounds(), 2);
  EXPECT_EQ(eng().scenes().currentName(), "menu");
}

TEST_F(MenuTest, ATouchThatLeavesAnIconLeavesItGreyAndDoesNothing) {
  auto fake = std::make_unique<testing_support::FakeServices>();
  const std::vector<std::string>& views = fake->views;
  g().services = std::move(fake);
  // On Platform::Other the trophy is the middle of three icons, the same one that icon(0) touches.
  engine::DisplayObject& trophy = menu().iconGroup().child(1);
  Point p = icon(0);
  // The touch is sent in separate steps instead of through press(), so the tint can be read while
  // the finger is down.
  eng().touchBegan(p.x, p.y);
  game->frame();
  EXPECT_EQ(trophy.tint, (engine::Color{0.7f, 0.7f, 0.7f, 1}));
  // The click sounds when the touch begins, not when it is released.
  EXPECT_EQ(sounds(), 1);
  eng().touchMoved(p.x, p.y - 300);
  game->frame();
  eng().touchEnded(p.x, p.y - 300);
  // The long wait shows that the grey is not undone later by a timer or transition.
  game->wait(600);
  EXPECT_EQ(trophy.tint, (engine::Color{0.7f, 0.7f, 0.7f, 1}));
  EXPECT_TRUE(views.empty());
  // A touch the platform takes away whitens it and does nothing.
  eng().touchBegan(p.x, p.y);
  game->frame();
  eng().touchCancelled();
  game->frame();
  EXPECT_EQ(trophy.tint, (engine::Color{1, 1, 1, 1}));
  EXPECT_TRUE(views.empty());
  // The next touch that ends on it whitens it and acts.
  press(p);
  EXPECT_EQ(trophy.tint, (engine::Color{1, 1, 1, 1}));
  EXPECT_EQ(views, std::vector<std::string>{"achievements"});
}

// The inherited SetUp still runs and opens a menu without the sign-in icon, so each test must call
// start() before it uses gpg().
class SignInIcon : public MenuTest {
 protected:
  /// An Android menu; the launch's own sign-in has answered (online: signed in).
  void start(bool online) {
    HarnessOptions o;
    o.platform = Platform::Android;
    o.firstScene = "menu";
    o.servicesOnline = online;
    game = std::make_unique<GameHarness>(o);
    game->start();
    game->wait(600);
    // The failed launch sign-in leaves an alert open, which must be answered before the test can
    // go on.
    if (!online) eng().popups().pressAlert(1);  // "Connection Failed": OK
    eng().settle();
  }
  engine::Sprite& gpg() { return *menu().googleGamesIcon(); }
  std::vector<std::string> requests() {
    std::vector<std::string> out;
    // Requests are in order and include the launch's own, so tests look at back() for the one they
    // caused.
    for (auto& e : eng().events().ofType("services")) out.push_back(e["op"]);
    return out;
  }
  std::vector<std::string> alerts() {
    std::vector<std::string> out;
    for (auto& e : eng().events().ofType("alert")) out.push_back(e["title"]);
    return out;
  }
};

TEST_F(SignInIcon, TheLaunchSignInSwitchesTheMenuOnScreenAndSigningOutSwitchesItBackAtOnce) {
  start(true);
  EXPECT_TRUE(g().services->isGameNetwork());
  // Frame 1 is the signed-in look and frame 2 the signed-out one.
  EXPECT_EQ(gpg().frame(), 1) << "switched by the launch's sign-in through googleGamesIcon";
  press(icon(-135));
  EXPECT_EQ(gpg().frame(), 2);
  EXPECT_FALSE(g().services->isGameNetwork());
  EXPECT_EQ(requests().back(), "signOut");
  game->wait(600);
  EXPECT_EQ(gpg().frame(), 2) << "nothing is awaited";
}

TEST_F(SignInIcon, SigningInShowsTheSignedInLookOnlyOnSuccess) {
  struct Case {
    bool online;
    int frame;
    bool signedIn;
    std::vector<std::string> alerts;
  };
  // The alerts include the one from the failed launch in start(false). Success therefore leaves
  // one title and failure two.
  const Case cases[] = {{true, 1, true, {"Connection Failed"}},
                        {false, 2, false, {"Connection Failed", "Connection Failed"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.online ? "success" : "failure");
    // Both cases begin signed out, so the press asks to sign in; setOnline then decides the
    // answer.
    start(false);
    eng().services().setOnline(c.online);
    EXPECT_EQ(gpg().frame(), 2);
    press(icon(-135));
    EXPECT_EQ(requests().back(), "signIn");
    EXPECT_EQ(gpg().frame(), 2) << "nothing changes before the answer";
    EXPECT_EQ(gpg().tint, (engine::Color{1, 1, 1, 1}));
    game->wait(100);
    EXPECT_EQ(gpg().frame(), c.frame);
    EXPECT_EQ(g().services->isGameNetwork(), c.signedIn);
    EXPECT_EQ(alerts(), c.alerts);
  }
}

TEST_F(SignInIcon, ASuccessWhileNoMenuExistsChangesNothingOnScreenButTheNextMenuShowsIt) {
  start(false);
  EXPECT_TRUE(g().googleGamesIcon.set());
  // Marked as played so that the button leaves the menu at once instead of showing its
  // introduction.
  g().records.played["movesPlayed"] = true;
  press(modeButton(0));
  game->wait(600);
  EXPECT_EQ(eng().scenes().currentName(), "dolve");
  // An answer that arrives now finds no icon to switch, rather than one that went away with the
  // menu.
  EXPECT_FALSE(g().googleGamesIcon.set()) << "emptied with the menu";
  eng().services().setOnline(true);
  // Called directly because no icon exists to press.
  dolve::requestSignIn(eng(), g());
  game->wait(100);
  EXPECT_TRUE(g().services->isGameNetwork());
  // The harness is the same, so the sign-in is still in force and the new icon shows it without
  // another request.
  reopenMenu();
  EXPECT_EQ(gpg().frame(), 1);
}

}  // namespace
