// The built game killed with SIGKILL in the third level of a speed round, played through its
// script pipe as a player would: the next start offers the round and opens it as the last
// settled move left it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/temp_dir.h"

// Runs the built game as a child process, sends it script lines through one pipe and reads its
// state back through another as one line of JSON per dump. The test chooses each move from the
// last dumped board until level 3 is reached, notes the cells and the score text, and kills the
// child. A second child on the same data folder must then offer the round and show the same cells
// and score. The order matters: the first process has to be gone before the second opens the
// folder.
extern char** environ;

namespace {

using nlohmann::json;

/// The game on a script fed line by line through a pipe; its "dump -" lines read back.
class PipedGame {
 public:
  PipedGame(const std::string& dataDir, const std::vector<std::string>& extra) {
    std::vector<std::string> args = {DOLVE_BINARY_PATH, "--headless", "--script", "-", "--data-dir", dataDir};
    args.insert(args.end(), extra.begin(), extra.end());
    // These pointers go into the strings of args, so args must be complete before this and stay
    // unchanged until the spawn; the list must end in a null pointer.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int in[2], out[2];
    // Leaving here keeps pid_ at -1 and both streams null, so started() answers false.
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, in[0], 0);
    posix_spawn_file_actions_adddup2(&files, out[1], 1);
    // The child would otherwise inherit the parent's ends, and while it held the write end of its
    // own input it could not see end of file there.
    posix_spawn_file_actions_addclose(&files, in[1]);
    posix_spawn_file_actions_addclose(&files, out[0]);
    // posix_spawn reports failure by its return value and may leave pid_ undefined, so it is put
    // back to -1 for started() and the destructor.
    if (posix_spawn(&pid_, argv[0], &files, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&files);
    ::close(in[0]);
    ::close(out[1]);
    // The child's ends are closed above, so a game that dies gives end of file on fromGame_ rather
    // than a read that waits forever. From here each stream owns its descriptor and fclose
    // releases both.
    toGame_ = ::fdopen(in[1], "w");
    fromGame_ = ::fdopen(out[0], "r");
  }
  // After an explicit kill() pid_ is -1, so the process is not signalled a second time.
  ~PipedGame() {
    if (pid_ > 0) kill();
    if (toGame_) std::fclose(toGame_);
    if (fromGame_) std::fclose(fromGame_);
  }
  bool started() const { return pid_ > 0 && toGame_ && fromGame_; }

  /// Runs the lines, then dumps the state and returns it.
  json run(const std::string& lines) {
    std::fputs((lines + "dump -\n").c_str(), toGame_);
    // Without the flush the lines could stay in the stdio buffer: the game would wait for input
    // while this waits for its answer.
    std::fflush(toGame_);
    std::string line;
    // An int, so that EOF stays distinct from every byte value.
    int c;
    while ((c = std::fgetc(fromGame_)) != EOF && c != '\n') line += static_cast<char>(c);
    // With exceptions off, an empty or cut line gives a discarded value instead of throwing.
    return json::parse(line, nullptr, false);
  }
  /// SIGKILL: nothing more runs in the game.
  void kill() {
    ::kill(pid_, SIGKILL);
    int status = 0;
    // Waiting reaps the child, so on return the process is really gone and can write nothing more
    // to the data folder. A signal that interrupts the wait only repeats it.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  FILE* toGame_ = nullptr;
  FILE* fromGame_ = nullptr;
};

// x and y are the position in the dump, which nextMove uses as the point to tap or drag.
struct BlockSeen {
  float x, y;
  std::string colorname;
};
using Board = std::map<std::pair<int, int>, BlockSeen>;

/// The board's blocks on display, by cell.
Board boardOf(const json& dump) {
  // Keys are column first, then row, so iteration goes down one column after another. If two
  // visible blocks report the same cell, the later one in the dump stays.
  Board b;
  for (const json& o : dump["objects"])
    if (o.contains("col") && o.contains("colorname") && o.value("visible", false))
      b[{o["col"].get<int>(), o["row"].get<int>()}] = {o["x"].get<float>(), o["y"].get<float>(), o["colorname"]};
  return b;
}

std::vector<std::string> textsOf(const json& dump) {
  std::vector<std::string> out;
  for (const json& o : dump["objects"])
    if (o["kind"] == "text") out.push_back(o["text"]);
  return out;
}

/// A player's next move on the board: the largest group of three or more, else the first two
/// primaries side by side dragged together, else a tap on any block.
std::string nextMove(const Board& board) {
  std::vector<std::pair<int, int>> best;
  std::map<std::pair<int, int>, bool> seen;
  for (auto& [cell, block] : board) {
    // Looking up an unknown cell inserts false, so a cell not yet visited reads as unseen.
    if (seen[cell]) continue;
    std::vector<std::pair<int, int>> group, todo = {cell};
    seen[cell] = true;
    // Flood fill over the four neighbours. A cell is marked seen when it is queued, not when it is
    // taken out, so it cannot enter the group twice.
    while (!todo.empty()) {
      auto c = todo.back();
      todo.pop_back();
      group.push_back(c);
      for (auto d : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
        std::pair<int, int> n{c.first + d.first, c.second + d.second};
        auto it = board.find(n);
        if (it != board.end() && !seen[n] && it->second.colorname == block.colorname) {
          seen[n] = true;
          todo.push_back(n);
        }
      }
    }
    // Strictly greater: among groups of equal size the first in column order stays, so the same
    // board gives the same move.
    if (group.size() > best.size()) best = group;
  }
  auto primary = [](const std::string& c) { return c == "red" || c == "yellow" || c == "blue"; };
  if (best.size() >= 3) {
    const BlockSeen& b = board.at(best.front());
    // The cast cuts the fraction: a block at 100.5, 200.5 is tapped at 100 200.
    return "tap " + std::to_string(static_cast<int>(b.x)) + " " + std::to_string(static_cast<int>(b.y)) + "\n";
  }
  for (auto& [cell, block] : board) {
    // Looking only to the right meets each side-by-side pair once; pairs one above the other are
    // not tried.
    auto right = board.find({cell.first + 1, cell.second});
    if (right == board.end() || !primary(block.colorname) || !primary(right->second.colorname) ||
        block.colorname == right->second.colorname)
      continue;
    return "drag " + std::to_string(static_cast<int>(block.x)) + " " + std::to_string(static_cast<int>(block.y)) + " " +
           std::to_string(static_cast<int>(right->second.x)) + " " + std::to_string(static_cast<int>(right->second.y)) +
           " 300\n";
  }
  // Needs at least one block on the board, since begin() of an empty map must not be dereferenced.
  const BlockSeen& any = board.begin()->second;
  return "tap " + std::to_string(static_cast<int>(any.x)) + " " + std::to_string(static_cast<int>(any.y)) + "\n";
}

// Compares the whole text, so "3" is not found in "3 / 7".
bool shows(const json& dump, const std::string& text) {
  for (const std::string& t : textsOf(dump))
    if (t == text) return true;
  return false;
}

TEST(ResumeAfterKill, ASpeedRoundKilledInLevelThreeIsOfferedAndOpensAsItStood) {
  testing_support::TempDir dir;
  std::string data = dir.file("data");
  std::filesystem::create_directories(data);
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the game starts.
  std::ofstream(data + "/records.json") << R"({"tutorialComplete": true})";

  std::map<std::string, std::string> before;  // the board as it stood when killed, cell by cell
  std::string levelScore;
  {
    PipedGame game(data, {"--scene", "dolve-speed", "--seed", "7"});
    ASSERT_TRUE(game.started());
    json state = game.run("wait 700\n");
    // The target of 7 tells level 3 from the levels before it. Thirty moves bound the loop, so a
    // round that never gets there fails at the assertion below instead of running on.
    for (int move = 0; move < 30 && !shows(state, "0 / 7") && !shows(state, "1 / 7"); ++move)
      state = game.run(nextMove(boardOf(state)) + "wait 700\n");
    ASSERT_TRUE(shows(state, "0 / 7") || shows(state, "1 / 7")) << "level 3 needs 7 points";
    ASSERT_TRUE(shows(state, "3")) << "the level";
    // A move of level 3, settled; then the kill.
    state = game.run(nextMove(boardOf(state)) + "wait 700\n");
    ASSERT_EQ(state["scene"], "dolve-speed");
    // Column and row are joined as digits, so column 3, row 5 becomes "35"; this is unambiguous
    // while both have one digit.
    for (auto& [cell, b] : boardOf(state))
      before[std::to_string(cell.first) + std::to_string(cell.second)] = b.colorname;
    for (const std::string& t : textsOf(state))
      if (t.find(" / ") != std::string::npos) levelScore = t;
    // Also guards the final comparison, where an empty map would equal another empty map.
    ASSERT_EQ(before.size(), 42u);
    game.kill();
  }

  // No scene is named, so the game comes up at its menu. The seed differs from the first run's, so
  // a newly dealt board should not pass for the kept one.
  PipedGame again(data, {"--seed", "90000"});
  ASSERT_TRUE(again.started());
  json menu = again.run("wait 1000\n");
  ASSERT_EQ(menu["scene"], "menu");
  std::optional<std::pair<float, float>> resume;
  for (const json& o : menu["objects"])
    if (o["kind"] == "text" && o["text"] == "CONTINUE") resume = {o["x"].get<float>(), o["y"].get<float>()};
  ASSERT_TRUE(resume) << "the menu offers the kept round";
  json round = again.run("tap " + std::to_string(static_cast<int>(resume->first)) + " " +
                         std::to_string(static_cast<int>(resume->second)) + "\nwait 1500\n");
  ASSERT_EQ(round["scene"], "dolve-speed");
  EXPECT_TRUE(shows(round, "RESUME")) << "paused, its pause menu up";
  EXPECT_TRUE(shows(round, "3")) << "level 3";
  EXPECT_TRUE(shows(round, levelScore));
  std::map<std::string, std::string> after;
  // Unlike boardOf this does not ask for visible blocks, so those the paused round reports as
  // hidden are compared too.
  for (const json& o : round["objects"])
    if (o.contains("col") && o.contains("colorname"))
      after[std::to_string(o["col"].get<int>()) + std::to_string(o["row"].get<int>())] = o["colorname"];
  EXPECT_EQ(after, before);
}

}  // namespace
