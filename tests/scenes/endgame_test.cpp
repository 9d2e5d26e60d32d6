// The end of a round: the evaluation of "endgame", its hand-over, and nextAchievement.

#include <gtest/gtest.h>

#include "app/achievements.h"
#include "app/modes.h"
#include "tests/support/counting_store.h"
#include "tests/support/fake_services.h"
#include "tests/support/screen_fixture.h"

namespace {

using Strings = std::vector<std::string>;

// Plays out the end of a round by opening "endgame" with a prepared score, combo and records, then
// checks the events, bests, rewards, stored records and the scene that follows. start() builds a
// new game and puts a recording service fake and a save-counting store into its globals, so what a
// test sets in the records must come after it. finish() fills in the round and lets the scene
// evaluate it, after which the checks read the globals, the fake and the store. The last two tests
// leave the mode unset and check that the player still moves on.
class EndGame : public testing_support::ScreenTest {
 protected:
  void SetUp() override { start(); }
  // Called again inside the case loops, so that no records, rewards or counters leak from one case
  // into the next.
  void start(engine::Platform platform = engine::Platform::Other) {
    startGame(platform);
    saves = 0;
    auto fake = std::make_unique<testing_support::FakeServices>();
    // The raw pointer is taken before the move, because the globals own the fake from then on. It
    // is replaced on each start().
    services = fake.get();
    g().services = std::move(fake);
    // The real store is wrapped, not replaced: records still reach it and can be read back, while
    // saves counts the writes.
    g().store = std::make_unique<testing_support::CountingStore>(std::move(g().store), saves);
  }
  /// A round of the mode has just finished with this score and best combo (and a record that
  /// names the score, to see it travel with it).
  void finish(const std::string& mode, int score, int combo = 0) {
    // The round's values have to be in place before the scene opens, since opening it is what
    // evaluates them.
    g().gameMode = mode;
    g().totalScore = score;
    g().roundRecord = "record" + std::to_string(score);
    g().bestCombo = combo;
    eng().scenes().open("endgame");
    eng().settle();
  }
  /// The analytics events with their Points, as "name" or "name: points".
  Strings analyticsWithPoints() {
    Strings out;
    for (auto& e : eng().events().ofType("analytics")) {
      std::string s = e["name"];
      // Points is read as a string, because the event carries a bucket such as "100-199" and not
      // the number itself.
      if (e.contains("params") && e["params"].contains("Points")) s += ": " + e["params"]["Points"].get<std::string>();
      out.push_back(s);
    }
    return out;
  }
  /// The service identifiers of these records keys, in the order given.
  Strings idsOf(const Strings& scenes) {
    Strings out;
    // The lookup result is dereferenced unchecked, so each key passed in must name an achievement
    // scene.
    for (auto& s : scenes) out.emplace_back(dolve::achievementForScene(s)->serviceID);
    return out;
  }
  /// Every achievement already earned, as an old hand's records have them.
  void earnedEverything() {
    // The record member of an achievement is a pointer to its flag in the records, so one loop can
    // set the flags of the whole table.
    for (const dolve::Achievement& a : dolve::achievements()) g().records.*a.record = true;
  }

  testing_support::FakeServices* services = nullptr;
  const Strings& submittedScores() const { return services->scores; }
  const Strings& unlocked() const { return services->unlocks; }
  int saves = 0;
};

// 120 points and a combo of 11 pass the bounds at 5, 10 and 100 but not those at 15 and 200. With
// the first game that makes four achievements. Being signed in changes only what reaches the
// services; the queue, rewards and stored records are the same either way.
TEST_F(EndGame, TheFirstGameEverEarnsFourAchievementsAndSavesOnce) {
  struct Case {
    bool signedIn;
  };
  for (Case c : {Case{false}, Case{true}}) {
    SCOPED_TRACE(c.signedIn ? "signed in" : "signed out");
    start();
    services->signedIn = c.signedIn;
    int paint = g().totalPaint, extend = g().totalExtend;
    finish("moves", 120, 11);

    EXPECT_EQ(analyticsWithPoints(), (Strings{"Moves End", "Moves Score: 100-199", "Game End"}));
    const Strings queue{"achievement-firstgame", "achievement-combo5", "achievement-combo10", "achievement-score100"};
    EXPECT_EQ(g().achievementQueue.achievementsList(), queue);
    // The two combo achievements pay one paint each and the score achievement one extend; the
    // first game pays nothing.
    EXPECT_EQ(g().totalPaint, paint + 2);
    EXPECT_EQ(g().totalExtend, extend + 1);
    EXPECT_EQ(g().gamesPlayed, 1);
    EXPECT_EQ(g().shownBests.of("moves"), 0) << "the results screen raises the run's copy";
    // The fake notes a submission as the leaderboard id, the score and the round's record, parted
    // by spaces.
    EXPECT_EQ(submittedScores(), c.signedIn ? Strings{dolve::modeNamed("moves")->leaderboard.id + " 120 record120"} : Strings{});
    EXPECT_EQ(unlocked(), c.signedIn ? idsOf(queue) : Strings{});

    // The best, the counters, the rewards and four flags all change here, yet they go out in a
    // single write.
    EXPECT_EQ(saves, 1);
    nlohmann::json stored = game->storedRecords();
    EXPECT_EQ(stored["highscore"], 120);
    EXPECT_EQ(stored["gamesPlayed"], 1);
    EXPECT_EQ(stored["paintItems"], paint + 2);
    EXPECT_EQ(stored["extendItems"], extend + 1);
    for (const char* key : {"firstgame", "combo5", "combo10", "score100"}) EXPECT_EQ(stored[key], true) << key;
    for (const char* key : {"combo15", "score200", "games25", "shared"}) EXPECT_EQ(stored[key], false) << key;
  }
}

TEST_F(EndGame, ScoreBucketsTheBestAndTheScoreAchievementsAtTheirBounds) {
  struct Case {
    const char* mode;
    int score, storedBest;
    const char* scoreEvent;  // with its bucket
    int bestAfter;
    Strings queue;  // firstgame already earned
  };
  // Buckets are 100 wide up to "500+" in the moves and timed modes, and 10 wide up to "50+" in
  // speed. Rows sit on both sides of a bound: 99 falls in "0-99" and earns nothing, while 100
  // falls in "100-199" and earns score100. A score of 150 against a stored best of 300 leaves the
  // best at 300.
  const std::vector<Case> cases = {
      {"moves", 99, 0, "Moves Score: 0-99", 99, {}},
      {"moves", 100, 0, "Moves Score: 100-199", 100, {"achievement-score100"}},
      {"moves",
       500,
       0,
       "Moves Score: 500+",
       500,
       {"achievement-score100", "achievement-score200", "achievement-score300"}},
      {"moves", 200, 200, "Moves Score: 200-299", 200, {"achievement-score100", "achievement-score200"}},
      {"moves", 150, 300, "Moves Score: 100-199", 300, {"achievement-score100"}},
      {"timed", 299, 10, "Timed Score: 200-299", 299, {"achievement-score100", "achievement-score200"}},
      {"speed", 1, 0, "Speed Score: 0-9", 1, {}},
      {"speed", 9, 3, "Speed Score: 0-9", 9, {}},
      {"speed", 10, 3, "Speed Score: 10-19", 10, {}},
      {"speed", 49, 3, "Speed Score: 40-49", 49, {}},
      {"speed", 50, 3, "Speed Score: 50+", 50, {}},
      {"speed", 99, 3, "Speed Score: 50+", 99, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.score));
    start();
    services->signedIn = true;
    // Marked as earned, or achievement-firstgame would head the queue in each row.
    g().records.firstgame = true;
    const dolve::ModeRules& rules = *dolve::modeNamed(c.mode);
    // The mode's rules supply the key of its best, so the same lines serve the three modes.
    g().records.bests[rules.records.best] = c.storedBest;
    finish(c.mode, c.score);
    std::string end = std::string(rules.endEvent);
    EXPECT_EQ(analyticsWithPoints(), (Strings{end, c.scoreEvent, "Game End"}));
    EXPECT_EQ(g().records.bests[rules.records.best], c.bestAfter);
    EXPECT_EQ(submittedScores(),
              Strings{rules.leaderboard.id + " " + std::to_string(c.score) + " record" + std::to_string(c.score)})
        << "sent after every game, a new best or not";
    EXPECT_EQ(g().achievementQueue.achievementsList(), c.queue);
  }
}

// The order is combo, then score, then games, and the services get the unlocks in that same order.
// An achievement whose flag is already set is neither queued nor rewarded again.
TEST_F(EndGame, AchievementsComeInTableOrderAndNeverTwice) {
  struct Case {
    const char* name;
    int gamesBefore, score, combo;
    bool everythingEarned;
    Strings queue;
    int paintGained, extendGained;
  };
  // A combo achievement pays a paint; a score or games achievement pays an extend. In the second
  // row combo5 gives 1 paint, and score100 with games25 gives 2 extends. The third row goes from
  // 99 games to 100 with no games flag set, so the three games achievements come together.
  const std::vector<Case> cases = {
      {"a combo of 15 earns all three combo achievements",
       3,
       20,
       15,
       false,
       {"achievement-combo5", "achievement-combo10", "achievement-combo15"},
       3,
       0},
      {"the 25th game comes after the combo and score achievements",
       24,
       150,
       6,
       false,
       {"achievement-combo5", "achievement-score100", "achievement-games25"},
       1,
       2},
      {"the 50th and 100th games",
       99,
       0,
       0,
       false,
       {"achievement-games25", "achievement-games50", "achievement-games100"},
       0,
       3},
      {"the 24th game earns no games achievement", 23, 0, 0, false, {}, 0, 0},
      {"nothing is earned twice", 200, 900, 30, true, {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    services->signedIn = true;
    g().records.firstgame = true;
    if (c.everythingEarned) earnedEverything();
    // The count lives both in the running game and in the records, and the two must start out
    // equal.
    g().gamesPlayed = g().records.gamesPlayed = c.gamesBefore;
    int paint = g().totalPaint, extend = g().totalExtend;
    finish("moves", c.score, c.combo);
    EXPECT_EQ(g().achievementQueue.achievementsList(), c.queue);
    EXPECT_EQ(unlocked(), idsOf(c.queue));
    EXPECT_EQ(g().totalPaint - paint, c.paintGained);
    EXPECT_EQ(g().totalExtend - extend, c.extendGained);
    // The rewards must reach the records as well as the running totals, or they would be lost with
    // the run.
    EXPECT_EQ(g().records.paintItems, g().totalPaint);
    EXPECT_EQ(g().records.extendItems, g().totalExtend);
    EXPECT_EQ(g().gamesPlayed, c.gamesBefore + 1);
    EXPECT_EQ(game->storedRecords()["gamesPlayed"], c.gamesBefore + 1);
  }
}

// With something queued the first achievement screen opens; with an empty queue the results screen
// of the mode does.
TEST_F(EndGame, HandsOverToTheQueueOrToTheResultsScreenOfTheMode) {
  struct Case {
    const char* mode;
    bool firstGame;
    const char* next;
  };
  const Case cases[] = {
      {"moves", true, "achievement-firstgame"},
      {"moves", false, "gamescore"},
      {"timed", false, "gamescore-timed"},
      {"speed", false, "gamescore-speed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + (c.firstGame ? " first game" : ""));
    start();
    g().records.firstgame = !c.firstGame;
    // One point and no combo earn nothing, so the first-game flag alone decides whether the queue
    // is empty.
    finish(c.mode, 1);
    game->frame();
    EXPECT_EQ(current(), c.next);
    EXPECT_EQ(g().achievementQueue.achievementsListLength(), c.firstGame ? 1 : 0);
    EXPECT_EQ(scenesOpened(), (Strings{"blank", "endgame", c.next}));
  }
}

// Each CLOSE moves on to the next queued screen, and the one after the last leads to the results
// screen. The list keeps its three entries while it is played through.
TEST_F(EndGame, AQueueOfThreePlaysThroughToTheResultsScreen) {
  g().records.firstgame = true;
  finish("timed", 120, 10);
  game->wait(600);
  const Strings queue{"achievement-combo5", "achievement-combo10", "achievement-score100"};
  ASSERT_EQ(g().achievementQueue.achievementsList(), queue);
  for (const std::string& scene : queue) {
    EXPECT_EQ(current(), scene);
    press("CLOSE");
    game->wait(1100);  // the slide-out, then the next screen's slide-in: its CLOSE is on screen
  }
  EXPECT_EQ(current(), "gamescore-timed");
  EXPECT_TRUE(g().achievementQueue.achievementsList().empty()) << "the results screen emptied the queue";
  EXPECT_EQ(g().achievementQueue.currentAchievement(), 0);
}

TEST_F(EndGame, NextAchievementWithNoGamePlayedOpensTheFirstScene) {
  // Nothing queued and no mode: the player must still have a way on.
  g().gameMode.reset();
  g().nextAchievement();
  game->wait(100);
  EXPECT_EQ(current(), dolve::firstScene(g()));
}

TEST_F(EndGame, OpenedWithoutARoundItEvaluatesNothingAndMovesOn) {
  g().gameMode.reset();
  // Captured around the opening alone, so the message looked for below comes from the scene
  // refusing to evaluate.
  testing::internal::CaptureStderr();
  eng().scenes().open("endgame");
  eng().settle();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("endgame"), std::string::npos);
  game->frame();
  EXPECT_EQ(g().gamesPlayed, 0);
  // The stored count is checked too: an opening without a round must not be saved as a game
  // played.
  EXPECT_EQ(game->storedRecords()["gamesPlayed"], 0);
  for (auto& name : analytics()) EXPECT_NE(name, "Game End");
  EXPECT_NE(current(), "endgame") << "the player is not left on an empty screen";
}

}  // namespace
