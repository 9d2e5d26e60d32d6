#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/local/sqlite_profile.h"
#include "tests/support/temp_dir.h"

namespace {

using engine::ScoreEntry;
using engine::SqliteProfile;
using testing_support::TempDir;

int lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

TEST(SqliteProfile, KeepsScoresAndUnlocksAcrossLaunches) {
  TempDir dir;
  std::ostringstream warnings;
  {
    SqliteProfile p(dir.path(), "ada", warnings);
    ASSERT_TRUE(p.available());
    EXPECT_TRUE(p.addScore("B1", 120, 1000));
    EXPECT_TRUE(p.addScore("B1", 80, 2000));
    EXPECT_TRUE(p.unlock("A1", 1500));
    EXPECT_TRUE(p.unlock("A1", 9000));  // already unlocked: keeps its first time
  }
  SqliteProfile again(dir.path(), "ada", warnings);
  ASSERT_TRUE(again.available());
  auto best = again.best("B1", 10);
  ASSERT_EQ(best.size(), 2u);
  EXPECT_EQ(best[0].value, 120);
  EXPECT_EQ(best[0].timeMs, 1000);
  EXPECT_EQ(best[0].player, "ada");
  EXPECT_FALSE(best[0].latest);
  EXPECT_EQ(best[1].value, 80);
  EXPECT_TRUE(best[1].latest);
  EXPECT_EQ(again.unlocked(), (std::map<std::string, double>{{"A1", 1500}}));
  EXPECT_EQ(warnings.str(), "");
}

TEST(SqliteProfile, TenBestInOrderPerBoard) {
  TempDir dir;
  std::ostringstream warnings;
  SqliteProfile p(dir.path(), "ada", warnings);
  const long long values[] = {5, 40, 12, 40, 3, 77, 18, 9, 40, 60, 1, 25};
  double t = 0;
  for (long long v : values) p.addScore("B1", v, t += 10);
  p.addScore("B2", 999, t += 10);  // another board, and the latest submission overall
  p.addScore("B1", 2, t += 10);    // B1's latest, below its ten best
  auto best = p.best("B1", 10);
  std::vector<long long> got;
  std::vector<double> times;
  for (const ScoreEntry& e : best) {
    got.push_back(e.value), times.push_back(e.timeMs);
    EXPECT_FALSE(e.latest) << e.value;
  }
  EXPECT_EQ(got, (std::vector<long long>{77, 60, 40, 40, 40, 25, 18, 12, 9, 5}));
  // Equal scores: the earlier first.
  EXPECT_EQ(times[2], 20);
  EXPECT_EQ(times[3], 40);
  EXPECT_EQ(times[4], 90);
  ASSERT_EQ(p.best("B2", 10).size(), 1u);
  EXPECT_TRUE(p.best("B2", 10)[0].latest);
  EXPECT_TRUE(p.best("nothing", 10).empty());
}

TEST(SqliteProfile, ABoardKeepsItsBestAndItsLatestWhateverThePlayerSubmits) {
  TempDir dir;
  std::ostringstream warnings;
  SqliteProfile p(dir.path(), "ada", warnings);
  const int kept = SqliteProfile::keptScores;
  // Far more rounds than the board keeps, the values in a shuffled order with ties.
  std::vector<std::pair<long long, double>> all;  // value, time
  unsigned seed = 7;
  double t = 0;
  for (int i = 0; i < 3 * kept; ++i) {
    seed = seed * 1103515245u + 12345u;
    long long v = (seed >> 16) % 500;
    all.push_back({v, t += 10});
    ASSERT_TRUE(p.addScore("B1", v, t));
    if (i % 50 == 0) p.addScore("B2", 1000 + i, t += 10);
  }
  p.addScore("B1", 0, t += 10);  // the latest, lower than everything kept
  all.push_back({0, t});
  std::stable_sort(all.begin(), all.end(), [](auto& a, auto& b) { return a.first > b.first; });

  for (int n : {10, kept}) {
    SCOPED_TRACE("the best " + std::to_string(n));
    auto best = p.best("B1", n);
    ASSERT_EQ(best.size(), static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(best[i].value, all[i].first) << i;
      EXPECT_EQ(best[i].timeMs, all[i].second) << i;
      EXPECT_FALSE(best[i].latest) << i;
    }
  }
  // Beyond the best only the latest is left, still known as the latest.
  auto everything = p.best("B1", 100 * kept);
  ASSERT_EQ(everything.size(), static_cast<std::size_t>(kept) + 1);
  EXPECT_TRUE(everything.back().latest);
  EXPECT_EQ(everything.back().value, 0);
  // Another board keeps its own.
  EXPECT_EQ(p.best("B2", 100 * kept).size(), 6u);
}

TEST(SqliteProfile, AFileThatIsNoDatabaseIsSetAside) {
  TempDir dir;
  const std::string junk = "these are not the tables you are looking for\n";
  std::ofstream(dir.file("services.db")) << junk;
  std::ostringstream warnings;
  SqliteProfile p(dir.path(), "ada", warnings);
  EXPECT_TRUE(p.available());
  EXPECT_EQ(lines(warnings.str()), 1) << warnings.str();
  EXPECT_NE(warnings.str().find("services.db.bad"), std::string::npos);
  std::ifstream bad(dir.file("services.db.bad"));
  std::stringstream kept;
  kept << bad.rdbuf();
  EXPECT_EQ(kept.str(), junk);
  EXPECT_TRUE(p.unlock("A1", 5));
  EXPECT_EQ(p.unlocked().size(), 1u);
}

TEST(SqliteProfile, AFolderThatCantBeWrittenLeavesItUnavailable) {
  TempDir dir;
  std::ofstream(dir.file("plain-file")) << "x";
  std::ostringstream warnings;
  SqliteProfile p(dir.file("plain-file"), "ada", warnings);  // a file where the folder should be
  EXPECT_FALSE(p.available());
  EXPECT_EQ(lines(warnings.str()), 1) << warnings.str();
  EXPECT_FALSE(p.addScore("B1", 1, 0));
  EXPECT_FALSE(p.unlock("A1", 0));
  EXPECT_TRUE(p.best("B1", 10).empty());
  EXPECT_TRUE(p.unlocked().empty());
}

}  // namespace
