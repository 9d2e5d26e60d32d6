// Two copies of the built game on one documents folder: the one that comes second says so in one
// line and touches nothing (the records, the round under way, services.db), in the window as
// headless; pairs started at the same moment never lose a finished round.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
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

/// The start of a timed round: taps on the board.
std::string roundStart() {
  std::ostringstream s;
  s << "wait 700\n";
  for (int i = 0; i < 25; ++i) s << "tap " << 80 + 96 * (i % 6) << " " << 172 + 96 * (i % 7) << "\nwait 300\n";
  return s.str();
}

/// The round's end, by the clock.
const char* roundEnd = "wait 60000\nwait 4000\n";

/// A whole timed round.
std::string roundScript() { return roundStart() + roundEnd; }

/// The game started with args; with feedInput its standard input is a pipe the test writes to.
class Copy {
 public:
  Copy(std::vector<std::string> args, const std::string& errFile, bool feedInput = false,
       std::vector<std::string> extraEnv = {}, const std::string& outFile = "/dev/null") {
    args.insert(args.begin(), DOLVE_BINARY_PATH);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    for (auto& e : extraEnv) env.push_back(e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    int pipeFds[2] = {-1, -1};
    if (feedInput && ::pipe(pipeFds) == 0) {
      posix_spawn_file_actions_adddup2(&files, pipeFds[0], 0);
      posix_spawn_file_actions_addclose(&files, pipeFds[1]);
      input_ = pipeFds[1];
    } else {
      posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_addopen(&files, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid_, argv[0], &files, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&files);
    if (pipeFds[0] >= 0) ::close(pipeFds[0]);
  }
  ~Copy() {
    closeInput();
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      wait();
    }
  }
  pid_t pid() const { return pid_; }
  void send(const std::string& lines) {
    for (std::size_t at = 0; at < lines.size();) {
      ssize_t n = ::write(input_, lines.data() + at, lines.size() - at);
      if (n <= 0) return;
      at += static_cast<std::size_t>(n);
    }
  }
  void closeInput() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
  }
  /// The exit code, or -1 for a signal; a copy still running after a minute is killed.
  int wait() {
    int status = 0;
    auto until = Clock::now() + std::chrono::seconds(60);
    for (;;) {
      pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_ || (r < 0 && errno != EINTR)) break;
      if (Clock::now() > until) ::kill(pid_, SIGKILL);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  bool waited_ = false;
};

/// Waits (a bounded time) until done() holds.
bool eventually(const std::function<bool()>& done) {
  auto until = Clock::now() + std::chrono::seconds(30);
  while (Clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

/// Every file in a folder, by name, with its size and a hash of its bytes.
std::map<std::string, std::string> contents(const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (!e.is_regular_file()) continue;
    std::string bytes = testing_support::readFile(e.path());
    out[e.path().filename().string()] =
        std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(bytes));
  }
  return out;
}

int gamesPlayed(const fs::path& data) {
  json r = json::parse(testing_support::readFile(data / "records.json"), nullptr, false);
  return r.is_object() && r.contains("gamesPlayed") ? r["gamesPlayed"].get<int>() : -1;
}

TEST(TwoCopies, TheSecondSaysSoInOneLineAndPlaysNothingWhileTheFirstRuns) {
  struct Case {
    const char* name;
    std::vector<std::string> args;  // after --data-dir
    std::vector<std::string> env;
  };
  testing_support::TempDir dir;
  std::ofstream(dir.file("sound.txt")) << "wait 700\ntap 320 480\nwait 1000\n";
  const Case cases[] = {
      {"headless", {"--headless", "--script", dir.file("sound.txt")}, {}},
      {"in a window", {}, {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path data = fs::path(dir.path()) / c.name;
    fs::create_directories(data);
    std::string err = dir.file("first-err.txt"), out = dir.file("first-out.txt"),
                secondErr = dir.file("second-err.txt");
    // The first copy plays a timed round, fed line by line, and waits for more. A dump after
    // each part says it has done all it was sent: nothing of it is still to be written.
    Copy first({"--headless", "--script", "-", "--data-dir", data.string(), "--scene", "dolve-timed"}, err, true, {},
               out);
    ASSERT_GT(first.pid(), 0);
    auto play = [&](const std::string& lines, long dumps) {
      first.send(lines + "dump -\n");
      return eventually([&] {
        std::string o = testing_support::readFile(out);
        return std::count(o.begin(), o.end(), '\n') == dumps;
      });
    };
    auto secondTouchesNothing = [&] {
      auto before = contents(data);
      std::vector<std::string> args = {"--data-dir", data.string()};
      args.insert(args.end(), c.args.begin(), c.args.end());
      Copy second(args, secondErr, false, c.env);
      EXPECT_EQ(second.wait(), 1);
      std::string said = testing_support::readFile(secondErr);
      EXPECT_EQ(said.rfind("dolve: Dolve is already running on " + data.string(), 0), 0u) << said;
      EXPECT_NE(said.find("(process " + std::to_string(first.pid()) + ")"), std::string::npos) << said;
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
      EXPECT_EQ(contents(data), before) << "the second copy wrote nothing";
    };
    // While the round is under way (its board kept with the records), and after it has ended.
    ASSERT_TRUE(play(roundStart(), 1)) << testing_support::readFile(err);
    ASSERT_TRUE(json::parse(testing_support::readFile(data / "records.json"), nullptr, false).contains("round"));
    ASSERT_TRUE(fs::exists(data / "services.db"));
    secondTouchesNothing();
    ASSERT_TRUE(play(roundEnd, 2)) << testing_support::readFile(err);
    ASSERT_EQ(gamesPlayed(data), 1);
    secondTouchesNothing();

    first.send("quit\n");
    first.closeInput();
    EXPECT_EQ(first.wait(), 0) << testing_support::readFile(err);
    // Once the first has closed, a copy plays again on the same folder and keeps the round.
    Copy again({"--headless", "--script", dir.file("sound.txt"), "--data-dir", data.string()}, secondErr);
    EXPECT_EQ(again.wait(), 0) << testing_support::readFile(secondErr);
    EXPECT_EQ(gamesPlayed(data), 1);
    json r = json::parse(testing_support::readFile(data / "records.json"), nullptr, false);
    EXPECT_EQ(r["firstgame"], true);
  }
}

TEST(TwoCopies, PairsStartedAtOnceLoseNoFinishedRound) {
  // Each copy that runs plays one whole round; one refused plays none. Whatever the order the
  // pairs fall in, the folder ends with one finished game for every copy that ran.
  testing_support::TempDir dir;
  std::ofstream(dir.file("round.txt")) << roundScript();
  fs::path data = fs::path(dir.path()) / "data";
  fs::create_directories(data);
  const int pairs = 20;
  int ran = 0, refused = 0;
  for (int i = 0; i < pairs; ++i) {
    std::vector<std::string> args = {"--headless",  "--script", dir.file("round.txt"), "--data-dir",
                                     data.string(), "--scene",  "dolve-timed"};
    Copy a(args, dir.file("a.txt")), b(args, dir.file("b.txt"));
    for (auto [copy, err] : {std::pair{&a, "a.txt"}, std::pair{&b, "b.txt"}}) {
      int code = copy->wait();
      std::string said = testing_support::readFile(dir.file(err));
      if (code == 0) {
        ++ran;
      } else {
        ++refused;
        EXPECT_EQ(code, 1) << said;
        EXPECT_NE(said.find("already running"), std::string::npos) << said;
      }
    }
  }
  EXPECT_EQ(ran + refused, 2 * pairs);
  EXPECT_GE(ran, pairs) << "one of each pair at least";
  EXPECT_EQ(gamesPlayed(data), ran) << "every round of a copy that ran is kept";
  std::cout << "[ copies   ] " << pairs << " pairs started at once: " << ran << " copies played, " << refused
            << " refused, " << gamesPlayed(data) << " rounds kept\n";
}

}  // namespace
