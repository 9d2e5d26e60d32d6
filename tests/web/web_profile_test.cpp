// The page's game-services profile in services.json: what it keeps, across launches, and what
// it does with a damaged file.

#include "engine/web/web_profile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/best_rounds_cases.h"
#include "tests/support/temp_dir.h"

namespace {

using engine::JsonStore;
using engine::web::WebProfile;
using testing_support::TempDir;

// Runs the profile against a real folder on disk, one Launch standing for one launch of the page.
// Each test makes a TempDir, opens a Launch on it and submits scores, unlocks or records; a second
// Launch on the same folder then sees only what the first left in services.json. The profile is
// built from the store and the warnings stream, so both must stay declared before it: members are
// initialized in declaration order and destroyed in reverse.
struct Launch {
  JsonStore store;
  std::ostringstream warnings;
  WebProfile profile;
  explicit Launch(const TempDir& dir) : store(dir.path()), profile(store, "Ada", warnings) {}
};

// Keeps the order of the entries, so one comparison checks both the ranking and the number
// returned.
std::vector<long long> values(const std::vector<engine::ScoreEntry>& entries) {
  std::vector<long long> out;
  for (auto& e : entries) out.push_back(e.value);
  return out;
}

TEST(WebProfile, BestScoresFirstEqualOnesInTheOrderSubmittedAndTheLatestMarked) {
  TempDir dir;
  Launch l(dir);
  struct Submission {
    const char* board;
    long long value;
  };
  // The first element spells out its type because the bare braces after it give the loop nothing
  // to deduce from.
  for (Submission s : {Submission{"moves", 120}, {"timed", 300}, {"moves", 90}, {"moves", 120}, {"moves", 45}})
    ASSERT_TRUE(l.profile.addScore(s.board, s.value, 1000.0 * s.value));
  auto moves = l.profile.best("moves", 3);
  EXPECT_EQ(values(moves), (std::vector<long long>{120, 120, 90}));
  EXPECT_EQ(moves[0].timeMs, 120000);  // the earlier of the two 120s
  EXPECT_EQ(moves[0].player, "Ada");
  for (auto& e : moves) EXPECT_FALSE(e.latest);  // the latest (45) is not among the three best
  auto all = l.profile.best("moves", 10);
  ASSERT_EQ(all.size(), 4u);
  // The whole board reads 120, 120, 90, 45, so the last one submitted is also the last in rank.
  EXPECT_TRUE(all.back().latest);
  EXPECT_TRUE(l.profile.best("speed", 10).empty());
  EXPECT_TRUE(l.profile.best("moves", 0).empty());
}

TEST(WebProfile, ScoresAndUnlocksAreKeptAcrossLaunchesAndAnUnlockKeepsItsFirstTime) {
  TempDir dir;
  {
    Launch first(dir);
    ASSERT_TRUE(first.profile.unlock("combo5", 5000));
    ASSERT_TRUE(first.profile.addScore("moves", 77, 6000));
  }
  Launch second(dir);
  EXPECT_TRUE(second.warnings.str().empty()) << second.warnings.str();
  // Unlocking again still reports success, yet the stored time stays 5000 rather than 9000.
  EXPECT_TRUE(second.profile.unlock("combo5", 9000));
  EXPECT_EQ(second.profile.unlocked(), (std::map<std::string, double>{{"combo5", 5000}}));
  ASSERT_TRUE(second.profile.addScore("moves", 10, 7000));
  auto best = second.profile.best("moves", 10);
  EXPECT_EQ(values(best), (std::vector<long long>{77, 10}));
  EXPECT_TRUE(best[1].latest);
}

TEST(WebProfile, ARoundEndedAgainInALaterLaunchReplacesItsScore) {
  TempDir dir;
  {
    Launch first(dir);
    ASSERT_TRUE(first.profile.addRecordedScore("moves", 90, 1000, "", "r1"));
    ASSERT_TRUE(first.profile.addRecordedScore("moves", 20, 2000, "", "r2"));
    ASSERT_TRUE(first.profile.addRecordedScore("moves", 20, 3000, "", ""));
  }
  Launch second(dir);
  // The id r1 matches the 90 of the first launch, which gives way to 40 although it was higher.
  // The two 20s stay apart, one under r2 and one with no id.
  ASSERT_TRUE(second.profile.addRecordedScore("moves", 40, 4000, "", "r1"));
  auto best = second.profile.best("moves", 10);
  EXPECT_EQ(values(best), (std::vector<long long>{40, 20, 20}));
  EXPECT_TRUE(best[0].latest);
}

TEST(WebProfile, EachBoardKeepsTheRecordOfItsBestRoundForLaterLaunches) {
  TempDir dir;
  {
    Launch l(dir);
    EXPECT_EQ(l.profile.bestRecord("B1"), "") << "nothing kept yet";
    double t = 1000;
    for (const auto& s : testing_support::bestRoundSteps) {
      SCOPED_TRACE(s.record);
      EXPECT_TRUE(l.profile.addRecordedScore(s.board, s.value, t += 1000, s.record, ""));
      EXPECT_EQ(l.profile.bestRecord("B1"), s.keptOnB1);
    }
  }
  Launch again(dir);
  EXPECT_EQ(again.profile.bestRecord("B1"), "r90");
  EXPECT_EQ(again.profile.bestRecord("B2"), "s500");
  EXPECT_EQ(again.profile.best("B1", 10).size(), 5u) << "the scores are kept as before";
  EXPECT_TRUE(again.warnings.str().empty()) << again.warnings.str();
}

TEST(WebProfile, AFileThatIsNotAProfileIsSetAsideAndAFreshOneStarts) {
  // The first text is JSON cut short; the other two parse, but neither is an object.
  for (const char* text : {"{\"scores\": [", "[1, 2]", "\"moves\""}) {
    SCOPED_TRACE(text);
    TempDir dir;
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // Launch below reads it.
    std::ofstream(dir.file("services.json")) << text;
    Launch l(dir);
    EXPECT_NE(l.warnings.str().find("services.json.bad"), std::string::npos) << l.warnings.str();
    EXPECT_TRUE(l.profile.best("moves", 10).empty());
    ASSERT_TRUE(l.profile.addScore("moves", 5, 1));
    std::ifstream bad(dir.file("services.json.bad"));
    std::stringstream kept;
    kept << bad.rdbuf();
    EXPECT_EQ(kept.str(), text);
  }
}

TEST(WebProfile, ABoardKeepsItsBestAndItsLatestWithinTheBound) {
  TempDir dir;
  Launch l(dir);
  for (std::size_t i = 0; i < WebProfile::scoresKept; ++i) ASSERT_TRUE(l.profile.addScore("moves", 100, 1));
  ASSERT_TRUE(l.profile.addScore("moves", 1, 2));  // the lowest, but the latest
  // The limit asked for must not be below scoresKept, or the size check would measure the limit
  // instead of the bound.
  auto all = l.profile.best("moves", 1000);
  EXPECT_EQ(all.size(), WebProfile::scoresKept);
  EXPECT_EQ(all.back().value, 1);
  EXPECT_TRUE(all.back().latest);
  EXPECT_EQ(all.front().value, 100);
}

}  // namespace
