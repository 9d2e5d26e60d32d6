// The end of a round decided from the records before it, the mode and the result alone: a
// table of rounds and what each changes, with no screen and no file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/modes.h"
#include "app/round_end.h"

namespace {

using dolve::Records;

// One round as a row: the records before it, the mode by name, its result, and then what the
// records must hold after it. paint and extend are stocks after the round, not the amounts
// awarded.
struct Case {
  const char* what;
  Records before;
  const char* mode;
  dolve::RoundResult result;
  int gamesPlayed, best, paint, extend;  // after
  std::vector<std::string> earned;       // the scenes queued, in order
};

// Both stocks are zeroed before set runs, so a row that wants a stock gives it in its lambda, and
// in the others the expected stock equals what the round awarded.
Records with(void (*set)(Records&)) {
  Records r;
  r.paintItems = 0, r.extendItems = 0;
  set(r);
  return r;
}

// Every achievement is already earned here, so a veteran's round can queue no scene and add no
// award. That leaves the count and the bests as the only changes. The rows score just beside the
// bests: 299 under 300, 251 over 250, 10 over 9.
Records veteran() {
  Records r = with([](Records& x) { x.gamesPlayed = 120, x.bests = {{"highscore", 300}, {"timedscore", 250}, {"speedscore", 9}}; });
  for (const dolve::Achievement& a : dolve::achievements()) r.*a.record = true;
  return r;
}

TEST(RoundEnd, EachRoundCountsOnceWithItsBestsAchievementsAndAwards) {
  const Case cases[] = {
      {"the first round ever", with([](Records&) {}), "moves", {.score = 40, .bestCombo = 4}, 1, 40, 0, 0,
       {"achievement-firstgame"}},
      {"a big round earns the combos and the scores up to its own, each with its award",
       with([](Records& r) { r.firstgame = true, r.gamesPlayed = 3; }), "moves", {.score = 230, .bestCombo = 12}, 4,
       230, 2, 2, {"achievement-combo5", "achievement-combo10", "achievement-score100", "achievement-score200"}},
      {"the twenty-fifth game, counted before it is tested",
       with([](Records& r) { r.firstgame = true, r.gamesPlayed = 24, r.bests["highscore"] = 90; }), "moves",
       {.score = 30, .bestCombo = 3}, 25, 90, 0, 1, {"achievement-games25"}},
      {"a score below the best leaves the best", veteran(), "moves", {.score = 299, .bestCombo = 20}, 121, 300, 0, 0,
       {}},
      {"a timed best", veteran(), "timed", {.score = 251, .bestCombo = 5}, 121, 251, 0, 0, {}},
      {"speed mode's best is the level", veteran(), "speed", {.score = 10, .bestCombo = 6}, 121, 10, 0, 0, {}},
      {"awards stop at the largest stock", with([](Records& r) { r.paintItems = dolve::maxStock, r.firstgame = true; }),
       "moves", {.score = 10, .bestCombo = 15}, 1, 10, dolve::maxStock, 0,
       {"achievement-combo5", "achievement-combo10", "achievement-combo15"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The result is dereferenced at once, so a row must name a mode that exists.
    const dolve::ModeRules& rules = *dolve::modeNamed(c.mode);
    Records before = c.before;
    // A kept round is put into the copy, not into the row, so that the check for an empty round
    // below has something to see removed.
    before.round = nlohmann::json{{"release", "1.0.0"}, {"round", nlohmann::json::object()}};
    dolve::RoundEnd end = dolve::endOfRound(before, rules, c.result);
    EXPECT_EQ(end.records.gamesPlayed, c.gamesPlayed);
    EXPECT_EQ(end.records.bests.at(rules.records.best), c.best);
    EXPECT_EQ(end.records.paintItems, c.paint);
    EXPECT_EQ(end.records.extendItems, c.extend);
    std::vector<std::string> earned;
    for (const dolve::Achievement* a : end.earned) {
      earned.emplace_back(a->scene);
      EXPECT_TRUE(end.records.*a->record) << a->scene;
      // a->record is a pointer to a member of Records, so the same achievement can be read in the
      // records after the round and in those before it.
      EXPECT_FALSE(c.before.*a->record) << a->scene << " was earned before";
    }
    EXPECT_EQ(earned, c.earned);
    EXPECT_FALSE(end.records.round) << "the counted round is kept no more";
    // The other modes' bests stand.
    for (const dolve::ModeRules& m : dolve::allModes())
      if (m.mode != rules.mode) {
        EXPECT_EQ(end.records.bests[m.records.best], before.bests[m.records.best]) << m.mode;
      }
  }
}

}  // namespace
