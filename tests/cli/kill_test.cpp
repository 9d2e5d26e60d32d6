// The built game killed at random moments, a few hundred times, on scripts that save often:
// records.json must never be torn, lost or set back, and services.db must stay whole and keep
// every score a run reported before it was killed (among the best a board keeps).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include "engine/local/sqlite_profile.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

/// A timed round with taps on the board, ended by the clock: the start, the first play of the
/// mode, the power-up awards and the end of the round all save.
std::string roundScript(std::mt19937& random) {
  std::ostringstream s;
  s << "wait 700\n";
  std::uniform_int_distribution<int> col(0, 5), row(0, 6);
  for (int i = 0; i < 25; ++i) s << "tap " << 80 + 96 * col(random) << " " << 172 + 96 * row(random) << "\nwait 300\n";
  s << "wait 60000\nwait 4000\n";
  return s.str();
}

/// Rounds one after another through the results screen's PLAY AGAIN, each followed by a dump:
/// every round's end submits its score to services.db, and the dump reports it. Only for a
/// player who has earned every achievement, so that no achievement screen comes in between.
std::string roundsScript(std::mt19937& random, int rounds) {
  std::ostringstream s;
  for (int r = 0; r < rounds; ++r) {
    if (r > 0) s << "tap 320 660\n";  // PLAY AGAIN
    s << roundScript(random) << "dump -\n";
  }
  return s.str();
}

/// The records of a player who has earned every achievement.
const char* everythingEarned =
    R"({"tutorialComplete": true, "firstgame": true, "score100": true, "score200": true, "score300": true,)"
    R"( "combo5": true, "combo10": true, "combo15": true, "games25": true, "games50": true, "games100": true,)"
    R"( "shared": true, "gamesPlayed": 120, "timedscore": 5})";

/// The game started on a script; killed or left to finish.
class GameProcess {
 public:
  GameProcess(const std::string& dataDir, const std::string& script, const std::string& errFile,
              const std::string& outFile = "/dev/null") {
    std::vector<std::string> args = {DOLVE_BINARY_PATH, "--headless", "--script", script,
                                     "--data-dir",      dataDir,      "--scene",  "dolve-timed"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid_, argv[0], &files, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&files);
  }
  bool started() const { return pid_ > 0; }
  /// Kills the game unless it has finished; returns its wait status.
  int kill() {
    ::kill(pid_, SIGKILL);
    return wait();
  }
  int wait() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
  }

 private:
  pid_t pid_ = -1;
};

/// What a later file must still hold of an earlier one: progress only grows. The kept round
/// comes and goes with the round it keeps.
void expectNothingLost(const json& before, const json& now, const std::string& where) {
  for (auto& [key, value] : before.items()) {
    if (key == "round") continue;
    ASSERT_TRUE(now.contains(key)) << key << " lost " << where;
    if (value.is_boolean() && value.get<bool>() && key.find("Enabled") == std::string::npos) {
      EXPECT_EQ(now[key], true) << key << " went back " << where;
    } else if (value.is_number() && (key.find("score") != std::string::npos || key == "gamesPlayed")) {
      EXPECT_GE(now[key].get<double>(), value.get<double>()) << key << " fell " << where;
    } else if (!value.is_number() && !value.is_boolean()) {
      EXPECT_EQ(now[key], value) << key << " changed " << where;
    }
  }
}

using Scores = std::multiset<std::pair<std::string, long long>>;

/// The scores the last whole dump of a run's output reports as submitted.
Scores reportedScores(const std::string& out) {
  Scores scores;
  std::istringstream lines(out);
  json last;
  for (std::string line; std::getline(lines, line);) {
    json d = json::parse(line, nullptr, false);
    if (d.is_object()) last = d;  // a line cut by the kill is no dump
  }
  if (last.is_object())
    for (const json& e : last["events"])
      if (e["type"] == "services" && e["op"] == "submitScore")
        scores.insert({e["board"].get<std::string>(), e["value"].get<long long>()});
  return scores;
}

/// services.db's score rows, and whether it passes PRAGMA integrity_check.
struct Stored {
  Scores scores;
  bool whole = false;
};

Stored readServices(const fs::path& file) {
  Stored out;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return out;
  }
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
    out.whole = std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))) == "ok";
  sqlite3_finalize(s);
  if (sqlite3_prepare_v2(db, "SELECT board, value FROM scores", -1, &s, nullptr) == SQLITE_OK)
    while (sqlite3_step(s) == SQLITE_ROW)
      out.scores.insert({reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), sqlite3_column_int64(s, 1)});
  sqlite3_finalize(s);
  sqlite3_close(db);
  return out;
}

/// services.db after a kill: whole, still holding every row it held before the run and every
/// score the run reported. A board keeps only its best keptScores (and its latest), the older
/// among equals first, so a row may be missing only when the board holds that many at least
/// as high: a row no view could ever show.
void expectServicesKept(const fs::path& file, Scores& kept, const Scores& reported, const std::string& where) {
  Scores expected = kept;
  expected.insert(reported.begin(), reported.end());
  if (!fs::exists(file)) {
    EXPECT_TRUE(expected.empty()) << "services.db vanished " << where;
    return;
  }
  Stored now = readServices(file);
  EXPECT_TRUE(now.whole) << "services.db damaged " << where;
  for (auto it = expected.begin(); it != expected.end(); it = expected.upper_bound(*it)) {
    if (now.scores.count(*it) >= expected.count(*it)) continue;
    auto atLeast = std::count_if(now.scores.begin(), now.scores.end(),
                                 [&](const auto& row) { return row.first == it->first && row.second >= it->second; });
    EXPECT_GE(atLeast, engine::SqliteProfile::keptScores)
        << "score " << it->second << " of " << it->first << " lost " << where << ": " << now.scores.count(*it)
        << " kept of " << expected.count(*it) << ", on a board not full";
  }
  kept = now.scores;
}

/// What a lane starts from and plays.
struct Lane {
  const char* records;  ///< records.json at the start; null: none
  bool rounds;          ///< several rounds with their scores reported, instead of one
};

/// One lane: one documents folder, killed again and again. Returns the kills; changesSeen is
/// how many times the file was found changed since the kill before.
int killLane(int lane, const Lane& kind, int kills, Clock::duration longest, Clock::time_point deadline,
             const testing_support::TempDir& dir, int& changesSeen, int& scoresKept) {
  std::mt19937 random(static_cast<unsigned>(8000 + lane));
  std::string data = dir.file("lane" + std::to_string(lane));
  std::string script = dir.file("script" + std::to_string(lane) + ".txt");
  std::string err = dir.file("stderr" + std::to_string(lane) + ".txt");
  std::string out = dir.file("stdout" + std::to_string(lane) + ".txt");
  std::ofstream(script) << (kind.rounds ? roundsScript(random, 4) : roundScript(random));
  fs::create_directories(data);
  if (kind.records) std::ofstream(data + "/records.json") << kind.records;
  int gamesAtStart = kind.records ? json::parse(kind.records).value("gamesPlayed", 0) : 0;
  Scores kept;  // services.db's rows after the run before

  json last;  // the file as last seen; null while there is none
  std::uniform_int_distribution<long long> delay(
      0, std::chrono::duration_cast<std::chrono::microseconds>(longest).count());
  int done = 0, changes = 0, reportedCount = 0;
  for (int k = 0; k < kills && Clock::now() < deadline; ++k) {
    std::string where = "(lane " + std::to_string(lane) + ", kill " + std::to_string(k) + ")";
    GameProcess run(data, script, err, out);
    EXPECT_TRUE(run.started()) << where;
    if (!run.started()) return done;
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    int status = run.kill();
    ++done;
    // Killed, or finished cleanly before the kill: never a crash or a failed start.
    bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    bool finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    EXPECT_TRUE(killed || finished) << "status " << status << " " << where << "\n" << testing_support::readFile(err);
    std::string warnings = testing_support::readFile(err);
    EXPECT_EQ(warnings.find("warning"), std::string::npos) << warnings << where;
    if (kind.rounds) {
      Scores now = reportedScores(testing_support::readFile(out));
      reportedCount += static_cast<int>(now.size());
      expectServicesKept(fs::path(data) / "services.db", kept, now, where);
    }

    fs::path file = fs::path(data) / "records.json";
    if (!fs::exists(file)) {
      EXPECT_TRUE(last.is_null()) << "records.json vanished " << where;
      continue;
    }
    json now = json::parse(testing_support::readFile(file), nullptr, false);
    EXPECT_TRUE(now.is_object()) << "torn records.json " << where << ":\n" << testing_support::readFile(file);
    if (!now.is_object()) return done;
    if (!last.is_null()) expectNothingLost(last, now, where);
    if (now != last) ++changes;
    last = now;
    for (auto& e : fs::directory_iterator(data))
      EXPECT_EQ(e.path().filename().string().find(".bad"), std::string::npos) << e.path() << where;
    if (testing::Test::HasFailure()) return done;
  }

  // The start after the last kill runs to the end and keeps everything.
  GameProcess final(data, script, err, out);
  int status = final.wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << testing_support::readFile(err);
  if (kind.rounds) {
    Scores last = reportedScores(testing_support::readFile(out));
    EXPECT_EQ(last.size(), 4u) << "the whole run reports its four rounds";
    reportedCount += static_cast<int>(last.size());
    expectServicesKept(fs::path(data) / "services.db", kept, last, "after the last kill");
    scoresKept = reportedCount;
  }
  json now = json::parse(testing_support::readFile(fs::path(data) / "records.json"), nullptr, false);
  EXPECT_EQ(now["version"], 18);
  if (!last.is_null()) expectNothingLost(last, now, "after the last kill");
  changesSeen = changes;
  EXPECT_GT(now["gamesPlayed"].get<int>(), gamesAtStart) << "lane " << lane;
  if (kind.records && json::parse(kind.records).contains("fromLater")) {
    EXPECT_EQ(now["fromLater"], json::parse(R"([1, "two"])"));
  }
  return done;
}

TEST(KillDuringSaves, RecordsSurviveAFewHundredKillsAtRandomMoments) {
  testing_support::TempDir dir;
  // How long one whole run takes here scales the moments of the kills, so that they fall all
  // over it (start-up, saves, play) on a fast machine and a slow one alike.
  std::mt19937 random(1);
  std::ofstream(dir.file("probe.txt")) << roundScript(random);
  fs::create_directories(dir.file("probe"));
  auto started = Clock::now();
  GameProcess probe(dir.file("probe"), dir.file("probe.txt"), dir.file("probe-err.txt"));
  int status = probe.wait();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << testing_support::readFile(dir.file("probe-err.txt"));
  Clock::duration longest = (Clock::now() - started) * 11 / 10;

  // On a machine far busier than usual the time bound ends the lanes early, short of the count.
  // Fresh folders, a player's file with a key of another release in it, and a player who has
  // earned everything playing round after round: those kills fall in services.db's writes too.
  const char* fromLater = R"({"highscore": 3, "gamesPlayed": 1, "fromLater": [1, "two"]})";
  const Lane kinds[] = {{nullptr, false},   {fromLater, false},       {nullptr, false},
                        {fromLater, false}, {everythingEarned, true}, {everythingEarned, true}};
  const int lanes = static_cast<int>(std::size(kinds)), killsPerLane = 75;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(40);
  std::vector<int> kills(lanes), changes(lanes), scores(lanes);
  std::vector<std::thread> threads;
  for (int lane = 0; lane < lanes; ++lane)
    threads.emplace_back([&, lane] {
      // The rounds lanes run longer; their kills are spread over their own length.
      Clock::duration span = kinds[lane].rounds ? longest * 4 : longest;
      kills[lane] = killLane(lane, kinds[lane], killsPerLane, span, deadline, dir, changes[lane], scores[lane]);
    });
  for (auto& t : threads) t.join();
  int total = 0, changed = 0, kept = 0, servicesKills = 0;
  for (int lane = 0; lane < lanes; ++lane) {
    total += kills[lane], changed += changes[lane], kept += scores[lane];
    if (kinds[lane].rounds) servicesKills += kills[lane];
  }
  EXPECT_GE(total, 60) << "the machine is too busy for the kill test to mean much";
  // Some kills must have fallen after progress was saved, or the test proved nothing. How many
  // depends on the machine's load (the lanes run side by side, the probe ran alone), so only
  // the sum over the lanes has a floor, one that a busy machine still clears.
  EXPECT_GE(changed, lanes) << "nearly every kill fell before the first save";
  EXPECT_GT(kept, 8) << "the rounds lanes reported hardly any score";
  std::cout << "[ kills    ] " << total << " kills survived, " << lanes << " folders, the file changed " << changed
            << " times between kills; " << servicesKills << " kills in the rounds lanes, " << kept
            << " reported scores, none lost from services.db\n";
}

}  // namespace
