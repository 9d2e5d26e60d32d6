#include <gtest/gtest.h>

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
