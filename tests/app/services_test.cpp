/*
 * Plays whole launches of the game against its game services and checks sign-in, unlocks, alerts,
 * leaderboards and achievement views. The first group calls the game's services directly and reads
 * the engine's event log and popups. The second opens a small scene with two controls, taps them
 * and reads the views from a dump of the objects on display. Sign-in is answered some time after
 * the start, so tests start the game and then wait before they ask for anything. A second launch
 * sees what the first one stored when both are given the same data directory.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "app/achievements.h"
#include "app/services.h"
#include "engine/dump.h"
#include "tests/support/controls_scene.h"
#include "tests/support/game_harness.h"

namespace {

using engine::Platform;
using nlohmann::json;
using testing_support::GameHarness;
using testing_support::HarnessOptions;

// The blank harness with a platform and a network state. A test passes dataDir when two launches
// must share their stored data.
HarnessOptions on(Platform platform, bool online = true, std::string dataDir = {}) {
  HarnessOptions o = GameHarness::blank();
  o.platform = platform;
  o.servicesOnline = online;
  o.dataDir = std::move(dataDir);
  return o;
}

// The services events without their type, and the alerts' titles, in order.
std::vector<json> ops(GameHarness& game) {
  std::vector<json> out;
  // Each event is taken by value because its type is erased below, and the log itself must stay as
  // it is.
  for (json e : game.engine->events().all()) {
    if (e["type"] == "alert") out.push_back({{"t", e["t"]}, {"alert", e["title"]}});
    if (e["type"] != "services") continue;
    e.erase("type");
    out.push_back(e);
  }
  return out;
}

// The ids in the order they were sent, repeats included, so a second sync would show up as extra
// entries.
std::vector<std::string> unlocks(GameHarness& game) {
  std::vector<std::string> out;
  for (const json& e : game.engine->events().ofType("services"))
    if (e["op"] == "unlock") out.push_back(e["id"]);
  return out;
}

// Finds the id through the achievement table from the record's field, so the tests need not spell
// out ids.
std::string idOf(bool dolve::Records::*record) { return std::string(dolve::achievementForRecord(record)->serviceID); }

TEST(Services, LaunchSignsInPerPlatform) {
  struct Case {
    const char* name;
    Platform platform;
    bool online;
    std::vector<json> ops;
    bool signedIn;
  };
  // On Android the sign-in is an event of its own at 100 ms and its result comes at 200; on the
  // others the result comes at 100 with no signIn event. A failure raises an alert on Android but
  // not on iOS. The wait of 300 ms covers the longest of these.
  const Case cases[] = {
      {"android online",
       Platform::Android,
       true,
       {{{"t", 0}, {"op", "init"}, {"service", "gpg"}},
        {{"t", 100}, {"op", "signIn"}},
        {{"t", 200}, {"op", "signInResult"}, {"ok", true}}},
       true},
      {"android offline",
       Platform::Android,
       false,
       {{{"t", 0}, {"op", "init"}, {"service", "gpg"}},
        {{"t", 100}, {"op", "signIn"}},
        {{"t", 200}, {"op", "signInResult"}, {"ok", false}},
        {{"t", 200}, {"alert", "Connection Failed"}}},
       false},
      {"ios online",
       Platform::iOS,
       true,
       {{{"t", 0}, {"op", "init"}, {"service", "gamecenter"}}, {{"t", 100}, {"op", "signInResult"}, {"ok", true}}},
       true},
      {"ios offline",
       Platform::iOS,
       false,
       {{{"t", 0}, {"op", "init"}, {"service", "gamecenter"}}, {{"t", 100}, {"op", "signInResult"}, {"ok", false}}},
       false},
      {"other online",
       Platform::Other,
       true,
       {{{"t", 0}, {"op", "init"}, {"service", "gamecenter"}}, {{"t", 100}, {"op", "signInResult"}, {"ok", true}}},
       true},
  };
  for (const Case& c : cases) {
    GameHarness game(on(c.platform, c.online));
    game.start();
    EXPECT_FALSE(game.globals.services->isGameNetwork()) << c.name;  // nothing is answered inside the start
    game.wait(300);
    EXPECT_EQ(ops(game), c.ops) << c.name;
    EXPECT_EQ(game.globals.services->isGameNetwork(), c.signedIn) << c.name;
    EXPECT_EQ(game.globals.services->gameNetworkInitSync(), c.signedIn) << c.name;
  }
}

TEST(Services, ConnectionFailedAlertOnlyCloses) {
  GameHarness game(on(Platform::Android, false));
  game.start();
  game.wait(300);
  ASSERT_TRUE(game.engine->popups().open());
  // Buttons are numbered from 1.
  EXPECT_TRUE(game.engine->popups().pressAlert(1));
  game.wait(300);
  EXPECT_FALSE(game.engine->popups().open());
  // The four are init, signIn, signInResult and the alert. A retry would add another signIn.
  EXPECT_EQ(ops(game).size(), 4u);  // no new attempt
}

TEST(Services, FirstSyncSendsEarnedAchievementsInTableOrderOncePerLaunch) {
  GameHarness game(on(Platform::Android));
  // The records are written before the start so that the launch loads them. Their order in the
  // file differs from the expected one, and games50 is false, so it must not be sent.
  game.writeRecords(R"({"shared": true, "score100": true, "combo5": true, "games50": false})");
  game.start();
  game.wait(300);
  const std::vector<std::string> earned = {idOf(&dolve::Records::combo5), idOf(&dolve::Records::score100),
                                           idOf(&dolve::Records::shared)};
  EXPECT_EQ(unlocks(game), earned);

  // Signed out from the menu, then in again through an alert's "Sign In": no second sync.
  game.globals.services->signOut();
  // Earned after the first sync, this would be sent if signing in again synced again, so the
  // unchanged list below proves that it did not.
  game.globals.records.combo10 = true;
  game.globals.services->showAchievements();
  // Asking for the achievements while signed out raises an alert, and its first button signs in.
  ASSERT_TRUE(game.engine->popups().pressAlert(1));
  game.wait(300);
  EXPECT_TRUE(game.globals.services->isGameNetwork());
  EXPECT_EQ(unlocks(game), earned);

  // The next launch sends everything earned again, the new one included.
  GameHarness next(on(Platform::Android, true, game.dataDir()));
  next.writeRecords(R"({"shared": true, "score100": true, "combo5": true, "combo10": true})");
  next.start();
  next.wait(300);
  EXPECT_EQ(unlocks(next), (std::vector<std::string>{idOf(&dolve::Records::combo5), idOf(&dolve::Records::combo10),
                                                     idOf(&dolve::Records::score100), idOf(&dolve::Records::shared)}));
  // Three of the four were sent by the earlier launch too, and sending them again adds no second
  // entry to the profile.
  EXPECT_EQ(next.profile->unlocked().size(), 4u);
}

TEST(Services, EveryAchievementSyncsInTableOrder) {
  GameHarness game(on(Platform::iOS));
  game.start();
  // The records are set after the start but before sign-in is answered, so this also shows that
  // the sync reads them as they stand at that moment, not as they were loaded.
  for (const dolve::Achievement& a : dolve::achievements()) game.globals.records.*a.record = true;
  game.wait(300);
  std::vector<std::string> expected;
  for (const dolve::Achievement& a : dolve::achievements()) expected.emplace_back(a.serviceID);
  EXPECT_EQ(unlocks(game), expected);
}

TEST(Services, SignedOutViewsOnAndroidOfferASignIn) {
  struct Case {
    const char* title;
    // Asks for the view that belongs to the title, through the game's services as a screen would.
    std::function<void(dolve::Globals&)> ask;
  };
  const Case cases[] = {
      {"Leaderboard Unavailable", [](dolve::Globals& g) { g.services->showLeaderboards(dolve::modeNamed("timed")->leaderboard.id); }},
      {"Achievements Unavailable", [](dolve::Globals& g) { g.services->showAchievements(); }},
  };
  for (const Case& c : cases) {
    // Each button gets a launch of its own, because signing in changes the state that the other
    // one needs.
    for (int button : {1, 2}) {
      GameHarness game(on(Platform::Android, false));
      game.start();
      game.wait(300);
      // The launch was offline, so its own alert is open and has to be closed before the next one
      // can be answered.
      game.engine->popups().pressAlert(1);  // "Connection Failed"
      // The network is back but the player is still signed out. This lets the attempt made from
      // the alert succeed.
      game.engine->services().setOnline(true);
      c.ask(game.globals);
      auto alerts = game.engine->events().ofType("alert");
      // The first alert is the one from the launch, the second the one under test.
      ASSERT_EQ(alerts.size(), 2u) << c.title;
      EXPECT_EQ(alerts[1]["title"], c.title);
      EXPECT_EQ(alerts[1]["message"], "Player not signed into Google Play Games.");
      EXPECT_EQ(alerts[1]["buttons"], json({"Sign In", "Cancel"}));
      EXPECT_FALSE(game.engine->services().viewOpen());
      game.engine->popups().pressAlert(button);
      game.wait(300);
      // "Sign In" starts a new attempt, which now succeeds and syncs; "Cancel" only closes.
      EXPECT_EQ(game.globals.services->isGameNetwork(), button == 1) << c.title << " " << button;
      EXPECT_EQ(game.globals.services->gameNetworkInitSync(), button == 1);
      EXPECT_FALSE(game.engine->popups().open());
    }
  }
}

TEST(Services, WhichViewOpensPerPlatform) {
  struct Case {
    Platform platform;
    bool online;
    // nullopt asks for the leaderboards without naming one.
    std::optional<std::string> asked;
    json board;  // as the showLeaderboards event names it
  };
  // The event carries null when no single board was asked for, and on Android even when one was.
  // iOS passes the board on, signed in or not.
  const Case cases[] = {
      {Platform::Android, true, "CgkDolveBoard002", nullptr},  // Android shows every board
      {Platform::iOS, true, "CgkDolveBoard002", "CgkDolveBoard002"},
      {Platform::iOS, false, "CgkDolveBoard002", "CgkDolveBoard002"},  // not tested on iOS
      {Platform::Other, false, std::nullopt, nullptr},
  };
  for (const Case& c : cases) {
    GameHarness game(on(c.platform, c.online));
    game.start();
    game.wait(300);
    game.globals.services->showLeaderboards(c.asked);
    auto shown = game.engine->events().ofType("services").back();
    EXPECT_EQ(shown["op"], "showLeaderboards");
    EXPECT_EQ(shown["board"], c.board);
    EXPECT_TRUE(game.engine->services().viewOpen());
    // Closed here so that the check further down sees the view opened by showAchievements and not
    // this one still open.
    EXPECT_TRUE(game.engine->services().closeView());
    game.globals.services->showAchievements();
    EXPECT_EQ(game.engine->events().ofType("services").back()["op"], "showAchievements");
    EXPECT_TRUE(game.engine->services().viewOpen());
  }
}

TEST(Services, TheMenuIconSwitchesOnlyWhileItsSlotIsSet) {
  for (bool menu : {false, true}) {
    GameHarness game(on(Platform::Android));
    int switched = 0;
    // Declared after the game, so it is destroyed first, and the callback's tie ends before the
    // game that holds the slot.
    engine::Lifetime menuScene;
    game.start();
    // Installed after the start but before the wait, so the slot is already set when the sign-in
    // result arrives. Without it the sign-in must still succeed and call nothing.
    if (menu) game.globals.googleGamesIcon.install(menuScene.tie(), [&] { ++switched; });
    game.wait(300);
    EXPECT_TRUE(game.globals.services->isGameNetwork());
    EXPECT_EQ(switched, menu ? 1 : 0);
  }
}

}  // namespace

namespace {

using testing_support::ControlsScene;

// A scene with a leaderboard and a trophy control, opened on a signed-in Android launch.
struct ViewGame {
  // The constructor returns with the scene open and the sign-in answered, so a test can tap at
  // once. The scene's callbacks hold pointers to this object's globals and touch counter, so a
  // ViewGame must stay where it was built and must not be copied or moved.
  explicit ViewGame(std::string dataDir = {}) : game(on(Platform::Android, true, std::move(dataDir))) {
    game.start();
    auto* g = &game.globals;
    int* touches = &backgroundTouches;
    game.engine->scenes().add("controls", [g, touches](engine::Engine& e) {
      std::vector<testing_support::Control> controls = {
          {"LEADERBOARD",
           [g](const engine::TouchEvent& t) {
             // Acts on the end of the touch, so one tap asks for the view once.
             if (t.phase == engine::TouchEvent::Phase::Ended) g->services->showLeaderboards(dolve::modeNamed("moves")->leaderboard.id);
           }},
          {"TROPHY",
           [g](const engine::TouchEvent& t) {
             if (t.phase == engine::TouchEvent::Phase::Ended) g->services->showAchievements();
           }},
      };
      return std::make_unique<ControlsScene>(e, controls, touches);
    });
    game.engine->scenes().open("controls");
    game.wait(300);
  }
  // Every call takes a fresh dump, so a caller sees the state after its last step. An open view's
  // objects are in it along with the scene's.
  json objects() { return engine::dumpState(*game.engine)["objects"]; }
  // The texts on display.
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const json& o : objects())
      if (o["kind"] == "text" && o["visible"] == true) out.push_back(o["text"]);
    return out;
  }
  // Looks for a whole text, not a part of one: "12" is not found in "112".
  bool shows(const std::string& text) {
    auto t = texts();
    return std::find(t.begin(), t.end(), text) != t.end();
  }
  GameHarness game;
  int backgroundTouches = 0;
};

TEST(ServicesViews, AScoreOfOneLaunchIsInTheNextLaunchsLeaderboard) {
  testing_support::TempDir keep;
  {
    // The block ends the first launch before the second opens the same directory.
    ViewGame first(keep.path());
    first.game.globals.services->submitHighscore(dolve::modeNamed("moves")->leaderboard.id, 137, "", "");
    first.game.globals.services->submitHighscore(dolve::modeNamed("speed")->leaderboard.id, 12, "", "");
    first.game.wait(100);
  }
  ViewGame next(keep.path());
  // y(0) is the LEADERBOARD control and y(1) the TROPHY, in the order in which ViewGame lists
  // them.
  next.game.tap(ControlsScene::x(), ControlsScene::y(0));
  ASSERT_TRUE(next.game.engine->services().viewOpen());
  // 137 and 12 are the scores of MOVES and SPEED. TIMED was sent none, which accounts for "NO
  // SCORES YET".
  for (const char* text : {"LEADERBOARDS", "MOVES", "TIMED", "SPEED", "137", "12", "tester", "NO SCORES YET", "CLOSE"})
    EXPECT_TRUE(next.shows(text)) << text;
}

TEST(ServicesViews, AchievementsShowUnlockedAndLocked) {
  ViewGame game;
  // One of the eleven is unlocked, so ten must read LOCKED and ten pictures must be grey.
  game.game.globals.services->submitAchievement(idOf(&dolve::Records::combo10));
  game.game.wait(100);
  game.game.tap(ControlsScene::x(), ControlsScene::y(1));
  ASSERT_TRUE(game.game.engine->services().viewOpen());
  EXPECT_TRUE(game.shows("1 OF 11 UNLOCKED"));
  EXPECT_TRUE(game.shows("COMBO KILLER"));
  EXPECT_TRUE(game.shows("You cleared a combo of 10 or more blocks."));
  auto texts = game.texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "LOCKED"), 10);
  // The locked pictures are greyed, the unlocked one is not.
  int grey = 0, bright = 0;
  // A picture counts as grey when the first channel of its tint is below 1. value() gives an empty
  // name for an image without a file, which then fails the prefix test.
  for (const json& o : game.objects())
    if (o["kind"] == "image" && o.value("file", "").rfind("achievement_", 0) == 0)
      (o["tint"][0].get<float>() < 1 ? grey : bright)++;
  EXPECT_EQ(grey, 10);
  EXPECT_EQ(bright, 1);
}

TEST(ServicesViews, RowsTheGameNeverWroteShowNeitherAsScoresNorAsDates) {
  // A profile of an earlier release whose tables let in anything (a tool, a hand edit).
  testing_support::TempDir keep;
  { ViewGame first(keep.path()); }
  // The first launch has created the database and is closed by now, so its tables can be replaced
  // before the next launch reads them.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((keep.path() + "/services.db").c_str(), &db), SQLITE_OK);
  std::string board = dolve::modeNamed("moves")->leaderboard.id, combo = idOf(&dolve::Records::combo10);
  // SQLite lets a TEXT PRIMARY KEY hold NULL and an INTEGER column hold text, so the row without
  // an id and the score 'lots' both go in. Of the times, 1e300 and -1e300 are far outside a 64-bit
  // integer, and 9.3e18 is just above its largest value, about 9.22e18.
  std::string sql =
      "DROP TABLE achievements; DROP TABLE scores;"
      "CREATE TABLE achievements (id TEXT PRIMARY KEY, unlocked_ms REAL NOT NULL);"
      "CREATE TABLE scores (seq INTEGER PRIMARY KEY AUTOINCREMENT, board TEXT NOT NULL, value INTEGER NOT NULL,"
      " time_ms REAL NOT NULL);"
      "INSERT INTO achievements VALUES (NULL, 5), ('" +
      combo +
      "', 86400000);"
      "INSERT INTO scores (board, value, time_ms) VALUES ('" +
      board + "', 'lots', 1), ('" + board +
      "', 137, 0),"
      " ('" +
      board + "', 501, 1e300), ('" + board + "', 502, -1e300), ('" + board + "', 503, 9.3e18);";
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);

  ViewGame game(keep.path());
  game.game.tap(ControlsScene::x(), ControlsScene::y(1));
  ASSERT_TRUE(game.game.engine->services().viewOpen());
  // The row with the NULL id is not counted.
  EXPECT_TRUE(game.shows("1 OF 11 UNLOCKED"));
  // 86,400,000 ms are exactly one day after 1970-01-01.
  EXPECT_TRUE(game.shows("UNLOCKED 1970-01-02"));
  // The view is modal, so it has to go before the scene's other control can be tapped.
  game.game.engine->services().closeView();
  game.game.tap(ControlsScene::x(), ControlsScene::y(0));
  ASSERT_TRUE(game.game.engine->services().viewOpen());
  // The one good score, stored with time 0, gives the date checked next.
  EXPECT_TRUE(game.shows("137"));
  EXPECT_TRUE(game.shows("1970-01-01"));
  for (const std::string& t : game.texts()) {
    // The rows with impossible times score 501, 502 and 503, so "50" finds them all. The text
    // score would read as 0 if it were turned into a number.
    EXPECT_EQ(t.find("50"), std::string::npos) << "a row with an impossible time: " << t;
    EXPECT_NE(t, "0") << "the text score";
  }
}

TEST(ServicesViews, AViewIsModalScrollsAndClosesByItsControl) {
  ViewGame game;
  game.game.tap(ControlsScene::x(), ControlsScene::y(1));
  ASSERT_TRUE(game.game.engine->services().viewOpen());
  // Taken after the tap that opened the view, so from here on a change means that a touch reached
  // the scene under it.
  int before = game.backgroundTouches;
  // A drag up scrolls the list; the scene under it hears nothing.
  auto firstName = [&] {
    // The height of one achievement's name stands for the scroll position: it falls as the list
    // moves up. A name that is not found gives 0.
    for (const json& o : game.objects())
      if (o["kind"] == "text" && o["text"] == "DOLVER") return o["y"].get<float>();
    return 0.0f;
  };
  float top = firstName();
  game.game.engine->touchBegan(320, 600);
  game.game.frame();
  game.game.engine->touchMoved(320, 300);
  game.game.frame();
  game.game.engine->touchEnded(320, 300);
  game.game.frame();
  EXPECT_LT(firstName(), top);
  // The finger moved 300, so the list may move no further than that. The extra 1 leaves room for
  // rounding.
  EXPECT_GT(firstName(), top - 300 - 1);
  // A drag down past the top stops at the top.
  game.game.engine->touchBegan(320, 200);
  // A pull of 700 down is more than the 300 scrolled before, so without a stop the list would end
  // below its starting place.
  game.game.engine->touchMoved(320, 900);
  game.game.engine->touchEnded(320, 900);
  EXPECT_EQ(firstName(), top);
  EXPECT_EQ(game.backgroundTouches, before);

  // CLOSE: a touch that begins on it and slides off does not close; a tap does.
  float closeY = 960 - 60;
  game.game.engine->touchBegan(320, closeY);
  game.game.engine->touchEnded(320, 400);
  EXPECT_TRUE(game.game.engine->services().viewOpen());
  game.game.tap(320, closeY);
  EXPECT_FALSE(game.game.engine->services().viewOpen());
  EXPECT_EQ(game.game.engine->events().ofType("services").back()["op"], "viewClosed");
  game.game.tap(ControlsScene::x(), ControlsScene::y(0));
  EXPECT_TRUE(game.game.engine->services().viewOpen());  // the scene is live again
}

TEST(ServicesViews, TheWheelScrollsAViewWithinTheSameBoundsAsADrag) {
  struct Case {
    const char* name;
    int control;        ///< the scene's control that opens the view
    const char* first;  ///< the first line of the list
  };
  // The one player's leaderboards fit the view; the eleven achievements do not (both views
  // scroll through the same code).
  const Case cases[] = {{"achievements", 1, "1 OF 11 UNLOCKED"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewGame game;
    game.game.globals.services->submitAchievement(idOf(&dolve::Records::combo10));
    game.game.wait(100);
    game.game.tap(ControlsScene::x(), ControlsScene::y(c.control));
    ASSERT_TRUE(game.game.engine->services().viewOpen());
    auto firstLine = [&] {
      for (const json& o : game.objects())
        if (o["kind"] == "text" && o["text"] == c.first) return o["y"].get<float>();
      // No line was found. The ASSERT_GT below then stops the test, so it does not go on to
      // compare two missing lines.
      return -1.0f;
    };
    float top = firstLine();
    ASSERT_GT(top, 0);
    // A notch is 70, and a negative amount moves the list up by exactly that much.
    game.game.engine->wheel(-140);  // two notches towards the player: the list moves up
    game.game.frame();
    EXPECT_FLOAT_EQ(firstLine(), top - 140);
    game.game.engine->wheel(-100000);  // far past the end: it stops at the last line
    float bottom = firstLine();
    // One more notch at the end must change nothing.
    game.game.engine->wheel(-70);
    EXPECT_FLOAT_EQ(firstLine(), bottom);
    // The same distance back must reach the top exactly. If the excess of the earlier turn had
    // been stored, the list would still be short of it.
    game.game.engine->wheel(100000);  // and back, no further than the top
    EXPECT_FLOAT_EQ(firstLine(), top);
    // Closed, the view hears the wheel no more; the scene under it never did.
    game.game.engine->keyPressed({engine::Key::Escape});
    EXPECT_FALSE(game.game.engine->services().viewOpen());
    // Time for the scene to come to rest, so that a difference between the two dumps could come
    // only from the wheel.
    game.game.wait(1000);
    json closed = game.objects();
    game.game.engine->wheel(-140);
    game.game.frame();
    EXPECT_EQ(game.objects(), closed);
  }
}

}  // namespace
