/*
 * Checks the player's scores and unlocks kept in services.db, mostly by closing one SqliteProfile
 * and opening another on the same folder, which stands for the next launch. Each test has a
 * temporary folder of its own and collects the profile's warnings in a string, so that it can
 * check how often the player is told of trouble as well as what was kept. A second, plain SQLite
 * connection plays another program, to put odd rows in the file or to hold its lock. The cases run
 * from ordinary boards to damaged files, unusable folders, a busy store and a folder that vanishes
 * during play.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/local/sqlite_profile.h"
#include "engine/storage.h"
#include "tests/support/best_rounds_cases.h"
#include "tests/support/temp_dir.h"

namespace {

using engine::ScoreEntry;
using engine::SqliteProfile;
using testing_support::TempDir;

// Counts line ends, which gives the number of warnings as long as each is written as one line with
// its newline.
int lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

/// Another process's connection to a services.db (a tool, a second copy), for writing rows the
/// game never writes and for holding the file's write lock.
class OtherWriter {
 public:
  // Opening creates the file when there is none, which the test of older tables relies on. No busy
  // timeout is set, so a statement that meets another connection's lock fails at once.
  explicit OtherWriter(const std::string& path) { sqlite3_open(path.c_str(), &db_); }
  ~OtherWriter() { sqlite3_close(db_); }
  /// Runs sql; the error text, empty when it worked.
  std::string run(const std::string& sql) {
    char* error = nullptr;
    // SQLite allocates the error text, so it is copied into a string before sqlite3_free releases
    // it. The pointer stays null on success, and freeing null does nothing.
    sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
    std::string out = error ? error : "";
    sqlite3_free(error);
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
};

// Keeps the order of the entries, so a comparison checks the ranking along with the values.
std::vector<long long> values(const std::vector<ScoreEntry>& entries) {
  std::vector<long long> out;
  for (const ScoreEntry& e : entries) out.push_back(e.value);
  return out;
}

TEST(SqliteProfile, KeepsScoresAndUnlocksAcrossLaunches) {
  TempDir dir;
  std::ostringstream warnings;
  {
    SqliteProfile p(dir.path(), "ada", warnings);
    // The inner scope closes this profile before the next one opens, so what is read below comes
    // from the file and not from memory.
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
  // The mark follows the order of submission, not the value: 80 came last, so it is the latest
  // although 120 is the best.
  EXPECT_TRUE(best[1].latest);
  EXPECT_EQ(again.unlocked(), (std::map<std::string, double>{{"A1", 1500}}));
  EXPECT_EQ(warnings.str(), "");
}

TEST(SqliteProfile, ARoundHasOneScoreHoweverOftenItEndsAcrossLaunches) {
  struct Submission {
    long long value;
    const char* round;
  };
  struct Case {
    const char* what;
    std::vector<Submission> submitted;  // one launch each
    std::vector<long long> kept;        // the board, best first
  };
  // A round's key makes a later score replace the earlier one, even a higher one: 90 then 40 under
  // r1 leaves 40. An empty key replaces nothing, so two scores of 50 both stay. In the last case
  // r1's 10 gives way to 30 while r2's 20 is untouched.
  const Case cases[] = {
      {"a round ended again: its last end", {{50, "r1"}, {70, "r1"}}, {70}},
      {"ended again lower", {{90, "r1"}, {40, "r1"}}, {40}},
      {"two rounds", {{50, "r1"}, {70, "r2"}}, {70, 50}},
      {"scores of no round, each its own", {{50, ""}, {50, ""}}, {50, 50}},
      {"a round ended again after another", {{10, "r1"}, {20, "r2"}, {30, "r1"}}, {30, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::ostringstream warnings;
    double t = 1000;
    for (const Submission& s : c.submitted) {
      // The profile lives for one pass of the loop, so the round's key must be found again in the
      // file, not in memory.
      SqliteProfile p(dir.path(), "ada", warnings);
      EXPECT_TRUE(p.addRecordedScore("B1", s.value, t += 1000, "", s.round));
    }
    SqliteProfile p(dir.path(), "ada", warnings);
    std::vector<ScoreEntry> best = p.best("B1", 10);
    EXPECT_EQ(values(best), c.kept);
    auto latest = std::find_if(best.begin(), best.end(), [](const ScoreEntry& e) { return e.latest; });
    ASSERT_NE(latest, best.end());
    EXPECT_EQ(latest->value, c.submitted.back().value) << "the last end is the latest";
    EXPECT_EQ(warnings.str(), "");
  }
}

TEST(SqliteProfile, TheSystemsUserNameIsShownAsTextWhateverItsBytes) {
  struct Case {
    std::string user, shown;
  };
  // The Latin-1 bytes c9 and ef start UTF-8 sequences that the letters after them don't continue,
  // so each becomes "?" alone and the letters stay.
  const Case cases[] = {
      {"\xc3\x89lo\xc3\xafse", "\xc3\x89lo\xc3\xafse"},  // Éloïse, as UTF-8
      {"\xc9lo\xefse", "?lo?se"},                        // the same in Latin-1
      {"ada\nroot", "ada root"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::ostringstream warnings;
    SqliteProfile p(dir.path(), c.user, warnings);
    ASSERT_TRUE(p.addScore("B1", 5, 1000));
    ASSERT_EQ(p.best("B1", 1).size(), 1u);
    EXPECT_EQ(p.best("B1", 1)[0].player, c.shown) << c.user;
    EXPECT_EQ(warnings.str(), "") << "the name is written, not refused";
  }
}

TEST(SqliteProfile, TenBestInOrderPerBoard) {
  TempDir dir;
  std::ostringstream warnings;
  SqliteProfile p(dir.path(), "ada", warnings);
  // The times run 10, 20, 30 and so on by position, so the three 40s have the times 20, 40 and 90.
  // This array hides the helper of the same name, which is why the loop below collects the values
  // itself.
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
    // The latest mark belongs to each board apart: B1's is on the 2, which is outside its ten
    // best, so none of these has it, while B2's only score does.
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
  // A fixed seed and unsigned arithmetic, which wraps by rule, give the same scores on every run,
  // so a failure can be repeated.
  unsigned seed = 7;
  double t = 0;
  for (int i = 0; i < 3 * kept; ++i) {
    seed = seed * 1103515245u + 12345u;
    long long v = (seed >> 16) % 500;
    all.push_back({v, t += 10});
    ASSERT_TRUE(p.addScore("B1", v, t));
    // One B2 score for every fifty rounds, starting with the first. The six expected at the end
    // hold only while 3 * kept is from 251 to 300, so a change of keptScores may need a new count
    // there.
    if (i % 50 == 0) p.addScore("B2", 1000 + i, t += 10);
  }
  p.addScore("B1", 0, t += 10);  // the latest, lower than everything kept
  all.push_back({0, t});
  // The sort must be stable: equal values stay in the order they were submitted, which is the
  // board's own rule of the earlier first.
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
  // The one row beyond the kept best is the 0 submitted last. Were it dropped with the other low
  // scores, the board could no longer tell which was the latest.
  ASSERT_EQ(everything.size(), static_cast<std::size_t>(kept) + 1);
  EXPECT_TRUE(everything.back().latest);
  EXPECT_EQ(everything.back().value, 0);
  // Another board keeps its own.
  EXPECT_EQ(p.best("B2", 100 * kept).size(), 6u);
}

TEST(SqliteProfile, EachBoardKeepsTheRecordOfItsBestRoundForLaterLaunches) {
  TempDir dir;
  std::ostringstream warnings;
  {
    SqliteProfile p(dir.path(), "ada", warnings);
    EXPECT_EQ(p.bestRecord("B1"), "") << "nothing kept yet";
    double t = 1000;
    // The steps come from a shared table that names the record B1 should hold after each one. B1
    // is asked after every step, so a score on another board must leave its record alone. The
    // empty round key keeps the steps from replacing one another.
    for (const auto& s : testing_support::bestRoundSteps) {
      SCOPED_TRACE(s.record);
      EXPECT_TRUE(p.addRecordedScore(s.board, s.value, t += 1000, s.record, ""));
      EXPECT_EQ(p.bestRecord("B1"), s.keptOnB1);
    }
  }
  SqliteProfile again(dir.path(), "ada", warnings);
  EXPECT_EQ(again.bestRecord("B1"), "r90");
  EXPECT_EQ(again.bestRecord("B2"), "s500");
  EXPECT_EQ(warnings.str(), "");
}

TEST(SqliteProfile, AFileThatIsNoDatabaseIsSetAside) {
  TempDir dir;
  const std::string junk = "these are not the tables you are looking for\n";
  // The stream is a temporary, closed at the end of the statement, so the junk is on disk before
  // the profile opens the file.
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
  // No folder can be made where a file of that name stands. The profile still has to be
  // constructed and usable: writes answer false and the views come back empty.
  SqliteProfile p(dir.file("plain-file"), "ada", warnings);  // a file where the folder should be
  EXPECT_FALSE(p.available());
  EXPECT_EQ(lines(warnings.str()), 1) << warnings.str();
  EXPECT_FALSE(p.addScore("B1", 1, 0));
  EXPECT_FALSE(p.unlock("A1", 0));
  EXPECT_TRUE(p.best("B1", 10).empty());
  EXPECT_TRUE(p.unlocked().empty());
}

TEST(SqliteProfile, ASecondAndThirdDamagedStoreAreKeptBesideTheFirst) {
  TempDir dir;
  std::vector<std::string> kept;
  for (int i = 0; i < 3; ++i) {
    // Opening for output empties the fresh store left by the pass before, whose profile is already
    // closed. So each pass starts from a damaged file, and the one set aside must take the next
    // free name: .bad, then .bad.1, then .bad.2.
    std::ofstream(dir.file("services.db")) << "junk number " << i << "\n";
    std::ostringstream warnings;
    SqliteProfile p(dir.path(), "ada", warnings);
    EXPECT_TRUE(p.available());
    EXPECT_EQ(lines(warnings.str()), 1) << warnings.str();
  }
  EXPECT_EQ(testing_support::readFile(dir.file("services.db.bad")), "junk number 0\n");
  EXPECT_EQ(testing_support::readFile(dir.file("services.db.bad.1")), "junk number 1\n");
  EXPECT_EQ(testing_support::readFile(dir.file("services.db.bad.2")), "junk number 2\n");
}

TEST(SqliteProfile, RowsTheGameNeverWritesAreSkipped) {
  TempDir dir;
  {
    // The tables of an earlier release, which let all of these in.
    OtherWriter old(dir.file("services.db"));
    // SQLite allows NULL in a TEXT primary key that isn't declared NOT NULL, and a column's type
    // only guides conversion, so words fit in number columns.
    ASSERT_EQ(old.run("CREATE TABLE player (id INTEGER PRIMARY KEY CHECK (id = 1), name TEXT NOT NULL);"
                      "CREATE TABLE achievements (id TEXT PRIMARY KEY, unlocked_ms REAL NOT NULL);"
                      "CREATE TABLE scores (seq INTEGER PRIMARY KEY AUTOINCREMENT, board TEXT NOT NULL,"
                      " value INTEGER NOT NULL, time_ms REAL NOT NULL);"),
              "");
    // Only A1 has both a text id and a usable time; x'41' is a blob, not text. Of the scores, 40
    // and 20 remain: the others have a value that is text, fractional or negative, or a time that
    // is text or out of range. 9.3e18 is just above the largest 64-bit integer, about 9.22e18.
    ASSERT_EQ(old.run("INSERT INTO achievements VALUES (NULL, 5), ('A1', 7), ('A2', 1e300), ('A3', -1e300),"
                      " ('A4', 'soon'), (x'41', 9);"
                      "INSERT INTO scores (board, value, time_ms) VALUES ('B1', 'lots', 1), ('B1', 40, 2),"
                      " ('B1', 50, 1e300), ('B1', 60, -1e300), ('B1', 70, 9.3e18), ('B1', 2.5, 3), ('B1', -4, 4),"
                      " ('B1', 30, 'noon'), ('B1', 20, 5);"),
              "");
  }
  std::ostringstream warnings;
  SqliteProfile p(dir.path(), "ada", warnings);
  ASSERT_TRUE(p.available()) << warnings.str();
  EXPECT_EQ(p.unlocked(), (std::map<std::string, double>{{"A1", 7}}));
  auto best = p.best("B1", 10);
  EXPECT_EQ(values(best), (std::vector<long long>{40, 20}));
  ASSERT_EQ(best.size(), 2u);
  EXPECT_TRUE(best[1].latest) << "the latest of the rows kept";
  // The game's own writes go on beside them.
  EXPECT_TRUE(p.addScore("B1", 45, 6));
  EXPECT_EQ(values(p.best("B1", 10)), (std::vector<long long>{45, 40, 20}));
}

TEST(SqliteProfile, ANewStoreRefusesRowsTheGameNeverWrites) {
  TempDir dir;
  std::ostringstream warnings;
  { SqliteProfile p(dir.path(), "ada", warnings); }
  // This connection goes round the game's code, so a refusal can only come from the tables
  // themselves.
  OtherWriter tool(dir.file("services.db"));
  const char* refused[] = {
      "INSERT INTO achievements VALUES (NULL, 5)",
      "INSERT INTO achievements VALUES ('A1', 'soon')",
      "INSERT INTO achievements VALUES ('A1', 1e300)",
      "INSERT INTO scores (board, value, time_ms) VALUES ('B1', 'lots', 1)",
      "INSERT INTO scores (board, value, time_ms) VALUES ('B1', 2.5, 1)",
      "INSERT INTO scores (board, value, time_ms) VALUES ('B1', -1, 1)",
      "INSERT INTO scores (board, value, time_ms) VALUES (NULL, 1, 1)",
      "INSERT INTO scores (board, value, time_ms) VALUES ('B1', 1, 9.3e18)",
  };
  for (const char* sql : refused) EXPECT_NE(tool.run(sql), "") << sql;
  // A sound row with the same columns goes in, which shows that the rows above were refused for
  // their values and not for the shape of the statement.
  EXPECT_EQ(tool.run("INSERT INTO scores (board, value, time_ms) VALUES ('B1', 1, 1)"), "");
}

TEST(SqliteProfile, AnotherWritersLockIsWaitedForAndWhatCouldNotWaitIsWrittenLater) {
  struct Case {
    const char* name;
    bool heldAtOpen;     // the lock is taken before the profile opens
    int releaseAfterMs;  // -1: held past the profile's patience, released by the test
    int waitMs;          // the profile's patience
  };
  // The short hold must end well within the default patience, and the long one outlasts a patience
  // cut to 100 ms so that the test stays quick.
  const Case cases[] = {
      {"held at the start for a moment", true, 100, SqliteProfile::defaultBusyTimeoutMs},
      {"held at a write for a moment", false, 100, SqliteProfile::defaultBusyTimeoutMs},
      {"held at the start beyond the wait", true, -1, 100},
      {"held at a write beyond the wait", false, -1, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::ostringstream warnings;
    { SqliteProfile made(dir.path(), "ada", warnings); }
    auto holder = std::make_unique<OtherWriter>(dir.file("services.db"));
    std::unique_ptr<SqliteProfile> p;
    if (!c.heldAtOpen) p = std::make_unique<SqliteProfile>(dir.path(), "ada", warnings, c.waitMs);
    // The exclusive transaction keeps other connections from writing until COMMIT. Its own row,
    // the value 1, becomes part of the file only then and is expected at the end. The tables must
    // exist already, hence the profile made and closed first.
    ASSERT_EQ(holder->run("BEGIN EXCLUSIVE; INSERT INTO scores (board, value, time_ms) VALUES ('B1', 1, 1)"), "");
    // The thread uses holder and c by reference, so it is joined before either goes. Until then
    // only EXPECT is used: a failed ASSERT would leave the function with the thread still
    // joinable, which ends the program.
    std::thread release;
    if (c.releaseAfterMs >= 0)
      release = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(c.releaseAfterMs));
        holder->run("COMMIT");
      });
    if (c.heldAtOpen) p = std::make_unique<SqliteProfile>(dir.path(), "ada", warnings, c.waitMs);
    EXPECT_TRUE(p->available()) << "a busy store is not a missing one";
    bool written = p->addScore("B1", 10, 2);
    bool unlocked = p->unlock("A1", 3);
    if (release.joinable()) release.join();
    if (c.releaseAfterMs >= 0) {
      EXPECT_TRUE(written && unlocked) << "waited for the lock";
      EXPECT_EQ(warnings.str(), "");
    } else {
      EXPECT_FALSE(written);
      // The score and the unlock are both held in memory, though only one warning is written for
      // the two.
      EXPECT_EQ(p->waiting(), 2u);
      // The views show what waits.
      EXPECT_EQ(values(p->best("B1", 10)), (std::vector<long long>{10}));
      EXPECT_EQ(p->unlocked().count("A1"), 1u);
      EXPECT_EQ(lines(warnings.str()), 1) << "said once: " << warnings.str();
      holder->run("COMMIT");
      // The next write after the lock is gone takes the waiting ones with it: 10, the unlock and
      // 20 all reach the file, and a further warning says so.
      EXPECT_TRUE(p->addScore("B1", 20, 4));
      EXPECT_EQ(p->waiting(), 0u);
      EXPECT_NE(warnings.str().find("written again"), std::string::npos) << warnings.str();
    }
    p.reset();
    // Both connections are closed before the file is opened afresh, so the result rests on what
    // was stored and not on what a profile still held.
    holder.reset();
    std::ostringstream later;
    SqliteProfile next(dir.path(), "ada", later);
    std::vector<long long> expected =
        c.releaseAfterMs >= 0 ? std::vector<long long>{10, 1} : std::vector<long long>{20, 10, 1};
    EXPECT_EQ(values(next.best("B1", 10)), expected) << "nothing lost";
    EXPECT_EQ(next.unlocked().count("A1"), 1u);
  }
}

TEST(SqliteProfile, AFolderRemovedDuringTheSessionIsMadeAgainWithAFreshStore) {
  TempDir dir;
  std::string folder = dir.file("data");
  std::filesystem::create_directories(folder);
  std::ostringstream warnings;
  engine::FolderLock lock(folder);
  SqliteProfile p(folder, "ada", warnings);
  ASSERT_TRUE(p.addScore("B1", 10, 1));
  // Takes the open database away with its folder, the 10 included. The next write has to notice
  // this, or the 20 would go into a file that no longer has a name.
  std::filesystem::remove_all(folder);
  EXPECT_TRUE(p.addScore("B1", 20, 2));
  EXPECT_TRUE(std::filesystem::exists(folder + "/services.db"));
  // The lock taken above was on the folder that is gone, so finding this one taken shows that it
  // was locked again when it was made.
  EXPECT_EQ(engine::FolderLock(folder).status(), engine::FolderLock::Status::Taken) << "the new folder is held too";
  EXPECT_EQ(lines(warnings.str()), 1) << warnings.str();
  std::ostringstream later;
  SqliteProfile next(folder, "ada", later);
  EXPECT_EQ(values(next.best("B1", 10)), (std::vector<long long>{20})) << "the score went into the file that is there";
}

}  // namespace
