// The leaderboard view over a backend shared with other players: the two scopes, the player's
// own place, OFFLINE with what the device knows, and a view redrawn when the server answers; the
// achievements view asks for the account's unlocks, which another device may have added.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "engine/dump.h"
#include "engine/services.h"
#include "engine/utf8.h"
#include "tests/engine/engine_fixture.h"

namespace {

using engine::BoardScope;
using engine::RankedEntry;
using engine::Standing;

// Stands in for the shared server. Tests write its public fields directly as the server's state
// and read back the calls it recorded. A request only marks the fake as waiting. The answer counts
// as arrived when a test stores a value and raises changed, which the next poll reports once.
class SharedBackend : public engine::ServicesBackend {
 public:
  bool available() const override { return true; }
  std::string playerName() const override { return "Ada"; }
  // Ignores the board id, so a score added for one board turns up in best() for every board.
  bool addScore(const std::string&, long long value, double timeMs) override {
    local.push_back({"Ada", value, timeMs, true});
    return true;
  }
  bool unlock(const std::string&, double) override { return true; }
  // Ignores the limit and does no sorting: entries come back in the order the test stored them.
  std::vector<engine::ScoreEntry> best(const std::string&, int) const override { return local; }
  std::map<std::string, double> unlocked() const override { return account; }
  bool shared() const override { return isShared; }
  bool offline() const override { return isOffline; }
  void refresh(const std::string& board, BoardScope scope) override {
    // Only records the request. allTime and week stay as the test left them, so a standing set
    // before the view opens can be read at once, without a poll.
    refreshed.emplace_back(board, scope);
    waiting = true;
  }
  void refreshUnlocks() override {
    ++unlockRefreshes;
    waiting = true;
  }
  const Standing* standing(const std::string&, BoardScope scope) const override {
    // A null result means no answer has come yet, which the view shows as LOADING. That differs
    // from a Standing with no entries, shown as NO SCORES YET. The pointer leads into the fake's
    // own optional, so it must not be kept once a test empties it.
    const auto& s = scope == BoardScope::AllTime ? allTime : week;
    return s ? &*s : nullptr;
  }
  // An answer is "heard" at the first poll after the test sets changed.
  bool poll(double) override {
    // Without a raised changed flag, waiting stays set and busy() goes on returning true, however
    // often this is called.
    if (!changed) return false;
    changed = waiting = false;
    return true;
  }
  bool busy() const override { return waiting || changed; }
  // The server's answer for each round id it is asked: the record, or a refusal.
  void fetchRound(const std::string& id, Reply done) override {
    // The id is noted before the lookup, so refused rounds are listed too. The reply is called
    // before this method returns.
    fetched.push_back(id);
    auto it = rounds.find(id);
    if (it == rounds.end()) return done(false, "no leaderboard shows that round");
    done(true, it->second);
  }

  bool isShared = true, isOffline = false, changed = false, waiting = false;
  std::vector<engine::ScoreEntry> local;
  // Empty until a test assigns them, which stands for a scope the server has not answered yet.
  std::optional<Standing> allTime, week;
  std::vector<std::pair<std::string, BoardScope>> refreshed;
  std::map<std::string, double> account;
  int unlockRefreshes = 0;
  std::map<std::string, std::string> rounds;
  std::vector<std::string> fetched;
};

// Ranks from..to, the player's own at me; every name is P and the rank.
std::vector<RankedEntry> ranks(int from, int to, int me = 0) {
  // Both ends are included, and the default me of 0 matches no rank as long as from is at least 1.
  // For example, ranks(38, 42, 40) gives five entries, P38, P39, Ada, P41 and P42, with Ada's
  // score at 1000 - 40 = 960.
  std::vector<RankedEntry> out;
  for (int r = from; r <= to; ++r)
    out.push_back({r, r == me ? "Ada" : "P" + std::to_string(r), 1000 - r, 1000.0 * r, r == me});
  return out;
}

// Gives each test an engine with one board, B1, and two achievements, wired to the fake by
// address, so a field changed in mid-test is what the engine reads next.
class SharedViewTest : public engine_tests::EngineTest {
 protected:
  SharedViewTest() {
    engine::ServicesCatalogue c;
    c.leaderboards = {{"B1", "MOVES", "POINTS"}};
    c.achievements = {{"A1", "FIRST", "One.", "achievement_dolver.png"},
                      {"A2", "SECOND", "Two.", "achievement_combo5.png"}};
    engine.services().setCatalogue(c);
    engine.services().setBackend(&fake);
  }
  std::vector<std::string> texts() {
    // Reads the screen through the object dump and skips hidden text, so the tests check what is
    // shown, not how the view is built.
    std::vector<std::string> out;
    for (const auto& o : engine::dumpObjects(engine))
      if (o.value("kind", "") == "text" && o.value("visible", false)) out.push_back(o["text"]);
    return out;
  }
  int count(const std::string& text) {
    // Compares whole strings: "P1" does not match "P10", and "#" finds only a tag drawn with
    // nothing after it.
    auto t = texts();
    return static_cast<int>(std::count(t.begin(), t.end(), text));
  }
  std::vector<std::pair<float, float>> placesOf(const std::string& text) {
    // Keeps the order of the dump, which the WATCH test relies on to pick a button by its index.
    std::vector<std::pair<float, float>> out;
    for (const auto& o : engine::dumpObjects(engine))
      if (o.value("kind", "") == "text" && o.value("text", "") == text && o.value("visible", false))
        out.emplace_back(o["x"].get<float>(), o["y"].get<float>());
    return out;
  }
  std::optional<std::pair<float, float>> placeOf(const std::string& text) {
    // Unlike placesOf, this takes the first match even if it is not visible, so a row can still be
    // found after scrolling.
    for (const auto& o : engine::dumpObjects(engine))
      if (o.value("kind", "") == "text" && o.value("text", "") == text)
        return std::pair<float, float>{o["x"].get<float>(), o["y"].get<float>()};
    return std::nullopt;
  }
  SharedBackend fake;
};

TEST_F(SharedViewTest, WhatTheLeaderboardShows) {
  struct Case {
    const char* name;
    bool shared, offline;
    std::optional<Standing> standing;
    // Each text in shown must appear at least once, and none in hidden may appear. Use counted
    // where a duplicate would be a failure.
    std::vector<std::string> shown, hidden;
    std::vector<std::pair<std::string, int>> counted;  // texts that appear exactly so often
  };
  // A Standing holds the top ranks, the ranks around the player and the total. Ranks 38 to 42
  // leave a gap after the tenth, so "..." is drawn. Ranks 9 to 13 overlap the top ten, so there is
  // no gap and P9 and P10 must appear once. With the player fourth, ranks 2 to 6 lie wholly inside
  // the top ten and add nothing.
  const Case cases[] = {
      {"the local profile keeps its view", false, false, std::nullopt, {"77", "Ada"}, {"ALL TIME", "OFFLINE"}, {}},
      {"offline: what the device knows",
       true,
       true,
       Standing{ranks(1, 10), {}, 10},
       {"ALL TIME", "THIS WEEK", "OFFLINE", "77"},
       {"P1", "LOADING"},
       {}},
      {"no answer yet", true, false, std::nullopt, {"LOADING"}, {"OFFLINE", "77"}, {}},
      {"nobody has played", true, false, Standing{{}, {}, 0}, {"NO SCORES YET"}, {"LOADING"}, {}},
      {"two players of one name are told apart by their tags",
       true,
       false,
       Standing{{{1, "Weakling", 50, 0, false, "3F2A"}, {2, "Weakling", 40, 0, true, "91BC"}, {3, "Bo", 30, 0, false}},
                {},
                3},
       {"#3F2A", "#91BC"},
       {"#"},
       {{"Weakling", 2}}},
      {"the server refused to give it",
       true,
       false,
       Standing{{}, {}, 0, "too many calls: try again in a minute"},
       {"too many calls: try again in a minute"},
       {"LOADING", "NO SCORES YET"},
       {}},
      {"the player in the top ten",
       true,
       false,
       Standing{ranks(1, 10, 4), ranks(2, 6, 4), 10},
       {"P1", "P10", "Ada"},
       {"...", "77"},
       {{"Ada", 1}, {"P2", 1}}},
      {"the player far below",
       true,
       false,
       Standing{ranks(1, 10), ranks(38, 42, 40), 900},
       {"P1", "P10", "...", "P38", "Ada", "40", "P42"},
       {"P11", "P37", "P43"},
       {{"Ada", 1}}},
      {"the player just below the ten",
       true,
       false,
       Standing{ranks(1, 10), ranks(9, 13, 11), 13},
       {"P10", "Ada", "P13"},
       {"..."},
       {{"P9", 1}, {"P10", 1}}},
  };
  for (const Case& c : cases) {
    fake.isShared = c.shared, fake.isOffline = c.offline, fake.allTime = c.standing;
    // Set for every case, so that 77 on the screen tells that the device's own list was drawn and
    // its absence that the server's was.
    fake.local = {{"Ada", 77, 0, true}};
    engine.services().showLeaderboards(std::string("B1"));
    engine.advance(1);
    for (const auto& t : c.shown) EXPECT_GE(count(t), 1) << c.name << ": " << t;
    for (const auto& t : c.hidden) EXPECT_EQ(count(t), 0) << c.name << ": " << t;
    for (const auto& [t, n] : c.counted) EXPECT_EQ(count(t), n) << c.name << ": " << t;
    // Closing here makes the next case open its view afresh with its own settings.
    EXPECT_TRUE(engine.services().closeView());
  }
}

TEST_F(SharedViewTest, ALongNameIsShownWholeOrCutAtALetterBeforeItsScore) {
  std::string twenty;
  // Forty bytes in all, so a cut that counts bytes instead of letters could split one in half.
  for (int i = 0; i < 20; ++i) twenty += "\xc3\x89";  // É, two bytes each
  const std::string ellipsis = "\xe2\x80\xa6";
  struct Case {
    const char* name;
    bool shared;
  };
  const Case cases[] = {{"a shared board", true}, {"the local board", false}};
  for (const Case& c : cases) {
    fake.isShared = c.shared, fake.isOffline = false;
    // The same name and score go into the server's standing and the local list, so the checks
    // below serve both kinds of board.
    fake.allTime = Standing{{{1, twenty, 1234, 0, true}, {2, "Bo", 99, 0, false}}, {}, 2};
    fake.local = {{twenty, 1234, 0, true}};
    engine.services().showLeaderboards(std::string("B1"));
    engine.advance(1);
    // Kept in a variable because name and score below point into it.
    nlohmann::json objects = engine::dumpObjects(engine);
    // The JSON library throws on dumping a string that is not valid UTF-8, so half a letter in any
    // text fails here.
    EXPECT_NO_THROW((void)objects.dump()) << c.name << ": every text is well-formed";
    const nlohmann::json* name = nullptr;
    const nlohmann::json* score = nullptr;
    for (const auto& o : objects) {
      std::string t = o.value("text", "");
      // A prefix test, true for the whole name and for a shortened one alike.
      if (t.rfind("\xc3\x89", 0) == 0) name = &o;
      if (t == "1234") score = &o;
    }
    ASSERT_TRUE(name && score) << c.name;
    std::string shown = (*name)["text"];
    bool whole = shown == twenty;
    // A cut name must be at least one letter plus the ellipsis, begin as the full name does and
    // end on a letter boundary. Twelve letters and the ellipsis make 24 + 3 = 27 bytes, and the
    // first 24 pass. A cut after 25 bytes would still be a prefix but fail the UTF-8 check. The
    // size test comes first so that the subtraction cannot wrap below zero.
    bool cut = shown.size() > ellipsis.size() && shown.substr(shown.size() - ellipsis.size()) == ellipsis &&
               twenty.rfind(shown.substr(0, shown.size() - ellipsis.size()), 0) == 0 &&
               engine::utf8::valid(shown.substr(0, shown.size() - ellipsis.size()));
    EXPECT_TRUE(whole || cut) << c.name << ": " << shown;
    // x is taken as the middle of the text, so half the width is added for the right edge and
    // subtracted for the left.
    float nameRight = (*name)["x"].get<float>() + (*name)["width"].get<float>() / 2;
    float scoreLeft = (*score)["x"].get<float>() - (*score)["width"].get<float>() / 2;
    EXPECT_LT(nameRight, scoreLeft) << c.name << ": the name ends before its score";
    EXPECT_TRUE(engine.services().closeView());
  }
}

TEST_F(SharedViewTest, TheOpenViewIsRedrawnWhenTheServerAnswers) {
  engine.services().showLeaderboards(std::string("B1"));
  // Checked before any time passes: opening the view sends exactly one request, for the all-time
  // scope.
  EXPECT_EQ(fake.refreshed, (std::vector<std::pair<std::string, BoardScope>>{{"B1", BoardScope::AllTime}}));
  engine.advance(500);
  EXPECT_EQ(count("LOADING"), 1);
  // The standing is stored before changed is raised, so the poll that hears the answer finds it in
  // place. The player is in both lists, yet Ada must appear once.
  fake.allTime = Standing{ranks(1, 3, 2), ranks(1, 3, 2), 3};
  fake.changed = true;
  engine.advance(100);
  EXPECT_EQ(count("LOADING"), 0);
  EXPECT_EQ(count("Ada"), 1);
}

TEST_F(SharedViewTest, AnAnswerRedrawsTheViewWhereThePlayerScrolledIt) {
  // Forty rows make the list long enough to scroll.
  fake.allTime = Standing{ranks(1, 40), {}, 40};
  engine.services().showLeaderboards(std::string("B1"));
  engine.advance(1);
  auto first = placeOf("P1");
  ASSERT_TRUE(first);
  engine.wheel(-140);
  // Asserted first, because a scroll that was stopped short would leave the last check with
  // nothing to prove.
  ASSERT_FLOAT_EQ(placeOf("P1")->second, first->second - 140);
  // The extra rank shows that a redraw took place; otherwise an unchanged position could simply
  // mean that nothing was drawn again.
  fake.allTime = Standing{ranks(1, 41), {}, 41};
  fake.changed = true;
  engine.advance(100);
  ASSERT_EQ(count("P41"), 1) << "redrawn with the answer";
  EXPECT_FLOAT_EQ(placeOf("P1")->second, first->second - 140) << "where the player had scrolled it";
}

TEST_F(SharedViewTest, ATapOnTheOtherScopeSwitchesAndAsksForIt) {
  fake.allTime = Standing{ranks(1, 2), {}, 2};
  // A name found in no other standing tells the two scopes apart on the screen.
  fake.week = Standing{{{1, "Weekly", 5, 0, false}}, {}, 1};
  engine.services().showLeaderboards(std::string("B1"));
  engine.advance(1);
  EXPECT_EQ(count("P1"), 1);
  auto week = placeOf("THIS WEEK");
  ASSERT_TRUE(week);
  tap(week->first, week->second);
  engine.advance(1);
  EXPECT_EQ(engine.services().scope(), BoardScope::ThisWeek);
  // Only the last request is compared, since opening the view had already asked for the all-time
  // scope.
  EXPECT_EQ(fake.refreshed.back(), (std::pair<std::string, BoardScope>{"B1", BoardScope::ThisWeek}));
  EXPECT_EQ(count("Weekly"), 1);
  EXPECT_EQ(count("P1"), 0);
  // A scroll that ends on the tab switches nothing.
  auto all = placeOf("ALL TIME");
  ASSERT_TRUE(all);
  // The touch starts 60 below the tab and lifts on it, so the end point alone must not count as a
  // tap.
  engine.touchBegan(all->first, all->second + 60);
  engine.touchMoved(all->first, all->second);
  engine.touchEnded(all->first, all->second);
  engine.advance(1);
  EXPECT_EQ(engine.services().scope(), BoardScope::ThisWeek);
}

TEST_F(SharedViewTest, ARowWhoseRoundTheServerKeepsIsWatchedOrSaysWhyNot) {
  std::vector<std::string> watched;
  std::string refusal;  // what the game says of a record it cannot show
  // An empty return means the game accepted the record; any other text is the reason the alert
  // shows.
  engine.services().setRoundWatcher([&](const std::string& record) {
    if (refusal.empty()) watched.push_back(record);
    return refusal;
  });
  struct Case {
    const char* name;
    // Counts buttons, not ranks: the buttons belong to ranks 1, 3 and 4, so index 1 is rank 3 and
    // asks for r3.
    int row;  ///< which WATCH is tapped, from the top
    bool online;
    std::string refusal;
    std::vector<std::string> fetched;  ///< what the server is asked for
    std::vector<std::string> watched;
    std::string alert;  ///< a text of the alert that says why; empty for none
  };
  // These cover the places where a watch can stop. r1 is missing from the fake's rounds, so the
  // server refuses; r4 is fetched but the watcher turns it down; offline, the request is never
  // made. The alert shows the reason with its first letter made a capital.
  const Case cases[] = {
      {"the second row's round is watched", 1, true, "", {"r3"}, {"record of r3"}, ""},
      {"the server no longer shows it", 0, true, "", {"r1"}, {}, "No leaderboard shows that round"},
      {"a round this game cannot play", 2, true, "the record comes from another build", {"r4"}, {},
       "The record comes from another build"},
      {"offline, nothing is asked", 1, false, "", {}, {}, "The game's server cannot be reached. Try again when online."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    watched.clear(), fake.fetched.clear();
    refusal = c.refusal;
    fake.rounds = {{"r3", "record of r3"}, {"r4", "record of r4"}};
    // Rank 2 has no round kept: it offers none.
    fake.allTime = Standing{ranks(1, 4), {}, 4};
    // The index is one less than the rank. This must follow the assignment above, which replaces
    // all entries with ones that have no round.
    fake.allTime->top[0].round = "r1", fake.allTime->top[2].round = "r3", fake.allTime->top[3].round = "r4";
    engine.services().setOnline(true);
    engine.services().showLeaderboards(std::string("B1"));
    engine.advance(1);
    auto buttons = placesOf("WATCH");
    ASSERT_EQ(buttons.size(), 3u) << "one for each row with a round";
    // Changed after the buttons are drawn, so the offline case taps a button that was put up while
    // online.
    engine.services().setOnline(c.online);
    tap(buttons[c.row].first, buttons[c.row].second);
    engine.advance(300);
    EXPECT_EQ(fake.fetched, c.fetched);
    EXPECT_EQ(watched, c.watched);
    if (c.alert.empty()) {
      // The press doubles as the probe: it returns false when no alert is up.
      EXPECT_FALSE(engine.popups().pressAlert(1)) << "no alert";
    } else {
      EXPECT_EQ(count(c.alert), 1);
      EXPECT_TRUE(engine.popups().pressAlert(1));
    }
    EXPECT_TRUE(engine.services().closeView()) << "the board stays open under it";
  }
  // A player who left the board before the answer came is not shown the round.
  watched.clear(), refusal.clear();
  engine.services().setOnline(true);
  engine.services().showLeaderboards(std::string("B1"));
  engine.advance(1);
  auto buttons = placesOf("WATCH");
  ASSERT_FALSE(buttons.empty());
  tap(buttons[1].first, buttons[1].second);
  // No time passes between the tap and the close; the advance that follows gives a late answer its
  // chance to arrive.
  engine.services().closeView();
  engine.advance(300);
  EXPECT_TRUE(watched.empty());
}

TEST_F(SharedViewTest, TheAchievementsViewShowsUnlocksMadeOnAnotherDevice) {
  // One of the catalogue's two achievements, hence 1 OF 2.
  fake.account = {{"A1", 1000}};
  engine.services().showAchievements();
  EXPECT_EQ(fake.unlockRefreshes, 1);
  engine.advance(500);
  EXPECT_EQ(count("1 OF 2 UNLOCKED"), 1);
  // The other device's unlock reaches the server; the answer redraws the open view.
  fake.account["A2"] = 2000;
  fake.changed = true;
  engine.advance(100);
  EXPECT_EQ(count("2 OF 2 UNLOCKED"), 1);
  EXPECT_TRUE(engine.services().closeView());
  // The local profile has no server to ask.
  fake.isShared = false;
  engine.services().showAchievements();
  // Still 1 from the first opening: the local view must not add a request.
  EXPECT_EQ(fake.unlockRefreshes, 1);
}

}  // namespace
