// The built game killed at random moments, a few hundred times, on a script that saves often:
// records.json must never be torn, lost or set back.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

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

/// The game started on a script; killed or left to finish.
class GameProcess {
 public:
  GameProcess(const std::string& dataDir, const std::string& script, const std::string& errFile) {
    std::vector<std::string> args = {DOLVE_BINARY_PATH, "--headless", "--script", script,
                                     "--data-dir",      dataDir,      "--scene",  "dolve-timed"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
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

/// What a later file must still hold of an earlier one: progress only grows.
void expectNothingLost(const json& before, const json& now, const std::string& where) {
  for (auto& [key, value] : before.items()) {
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

/// One lane: one documents folder, killed again and again. Returns the kills; changesSeen is
/// how many times the file was found changed since the kill before.
int killLane(int lane, int kills, Clock::duration longest, Clock::time_point deadline,
             const testing_support::TempDir& dir, int& changesSeen) {
  std::mt19937 random(static_cast<unsigned>(8000 + lane));
  std::string data = dir.file("lane" + std::to_string(lane));
  std::string script = dir.file("script" + std::to_string(lane) + ".txt");
  std::string err = dir.file("stderr" + std::to_string(lane) + ".txt");
  std::ofstream(script) << roundScript(random);
  fs::create_directories(data);
  // Half the lanes start from a player's file with a key of another release in it.
  if (lane % 2 == 1)
    std::ofstream(data + "/records.json") << R"({"highscore": 3, "gamesPlayed": 1, "fromLater": [1, "two"]})";

  json last;  // the file as last seen; null while there is none
  std::uniform_int_distribution<long long> delay(
      0, std::chrono::duration_cast<std::chrono::microseconds>(longest).count());
  int done = 0, changes = 0;
  for (int k = 0; k < kills && Clock::now() < deadline; ++k) {
    std::string where = "(lane " + std::to_string(lane) + ", kill " + std::to_string(k) + ")";
    GameProcess run(data, script, err);
    EXPECT_TRUE(run.started()) << where;
    if (!run.started()) return done;
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    int status = run.kill();
    ++done;
    // Killed, or finished cleanly before the kill: never a crash or a failed start.
    bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    bool finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    EXPECT_TRUE(killed || finished) << "status " << status << " " << where << "\n" << readText(err);
    std::string warnings = readText(err);
    EXPECT_EQ(warnings.find("warning"), std::string::npos) << warnings << where;

    fs::path file = fs::path(data) / "records.json";
    if (!fs::exists(file)) {
      EXPECT_TRUE(last.is_null()) << "records.json vanished " << where;
      continue;
    }
    json now = json::parse(readText(file), nullptr, false);
    EXPECT_TRUE(now.is_object()) << "torn records.json " << where << ":\n" << readText(file);
    if (!now.is_object()) return done;
    if (!last.is_null()) expectNothingLost(last, now, where);
    if (now != last) ++changes;
    last = now;
    for (auto& e : fs::directory_iterator(data))
      EXPECT_EQ(e.path().filename().string().find(".bad"), std::string::npos) << e.path() << where;
    if (testing::Test::HasFailure()) return done;
  }

  // The start after the last kill runs to the end and keeps everything.
  GameProcess final(data, script, err);
  int status = final.wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readText(err);
  json now = json::parse(readText(fs::path(data) / "records.json"), nullptr, false);
  EXPECT_EQ(now["version"], 17);
  if (!last.is_null()) expectNothingLost(last, now, "after the last kill");
  changesSeen = changes;
  EXPECT_GT(now["gamesPlayed"].get<int>(), lane % 2 == 1 ? 1 : 0) << "lane " << lane;
  if (lane % 2 == 1) {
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
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readText(dir.file("probe-err.txt"));
  Clock::duration longest = (Clock::now() - started) * 11 / 10;

  // On a machine far busier than usual the time bound ends the lanes early, short of the count.
  const int lanes = 4, killsPerLane = 75;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(40);
  std::vector<int> kills(lanes), changes(lanes);
  std::vector<std::thread> threads;
  for (int lane = 0; lane < lanes; ++lane)
    threads.emplace_back(
        [&, lane] { kills[lane] = killLane(lane, killsPerLane, longest, deadline, dir, changes[lane]); });
  for (auto& t : threads) t.join();
  int total = 0, changed = 0;
  for (int lane = 0; lane < lanes; ++lane) total += kills[lane], changed += changes[lane];
  EXPECT_GE(total, 60) << "the machine is too busy for the kill test to mean much";
  // Some kills must have fallen after progress was saved, or the test proved nothing. How many
  // depends on the machine's load (the lanes run side by side, the probe ran alone), so only
  // the sum over the lanes has a floor, one that a busy machine still clears.
  EXPECT_GE(changed, lanes) << "nearly every kill fell before the first save";
  std::cout << "[ kills    ] " << total << " kills survived, " << lanes << " folders, the file changed " << changed
            << " times between kills\n";
}

}  // namespace
