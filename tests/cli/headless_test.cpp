// The built game, run headless the way tools and reviewers run it.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/temp_dir.h"

namespace {

// Starts the built binary as a child process on a temporary folder and judges it by what comes
// back: exit code, stdout, stderr, PNG headers and records.json. runGame writes the script to a
// file and hands it to runDolve, which builds the shell command and fills a GameRun; the tests
// then parse the dumped JSON from out. Runs given the same TempDir share its data folder, which is
// how a second launch sees the records of the first.
struct GameRun {
  int code = -1;
  std::string out;
  std::string err;
};

// Runs the game with args after its data folder; the arguments are our own, never user input.
GameRun runDolve(const std::string& args, const testing_support::TempDir& dir) {
  std::string errFile = dir.file("stderr.txt");
  // Paths are single-quoted so that the shell takes each as one word, while args is pasted in as
  // it is: a caller quotes its own values, as --scene '' does to pass an empty one. With stdin on
  // /dev/null the game cannot wait for a terminal.
  std::string command = std::string("'") + DOLVE_BINARY_PATH + "' --data-dir '" + dir.file("data") + "' " + args +
                        " </dev/null 2>'" + errFile + "'";
  GameRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> buf;
  while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe)) run.out.append(buf.data(), n);
  // Only after the loop has read stdout to its end: closing earlier could stop a game that is
  // still writing. pclose also waits for the child, so the stderr file is complete when it is read
  // below.
  int status = ::pclose(pipe);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream err(errFile);
  std::stringstream s;
  s << err.rdbuf();
  run.err = s.str();
  return run;
}

// Runs the game headless on a script.
GameRun runGame(const std::string& args, const std::string& script, const testing_support::TempDir& dir) {
  std::string scriptFile = dir.file("script.txt");
  // The temporary stream closes at the end of this statement, so the script is fully written
  // before the game opens it.
  std::ofstream(scriptFile) << script;
  return runDolve("--headless --script '" + scriptFile + "' " + args, dir);
}

// Width and height from a PNG's header.
std::pair<int, int> pngSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A PNG starts with 8 signature bytes, then the IHDR chunk's length and type in 4 bytes each, so
  // the width lies at 16 to 19 and the height at 20 to 23.
  std::array<unsigned char, 24> h{};
  in.read(reinterpret_cast<char*>(h.data()), h.size());
  if (!in || h[1] != 'P' || h[2] != 'N' || h[3] != 'G') return {0, 0};
  // PNG numbers are big-endian: 640 is stored as 00 00 02 80, and 2 << 8 | 0x80 gives 512 + 128.
  auto be = [&](int at) { return (h[at] << 24) | (h[at + 1] << 16) | (h[at + 2] << 8) | h[at + 3]; };
  return {be(16), be(20)};
}

TEST(Headless, TheBoardStandsInItsCellsAfterASecond) {
  testing_support::TempDir dir;
  std::string shot = dir.file("board.png");
  GameRun run = runGame("--scene dolve --seed 3", "wait 1000\nshot " + shot + "\ndump -\n", dir);
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(pngSize(shot), (std::pair<int, int>{640, 960}));

  nlohmann::json state = nlohmann::json::parse(run.out);
  EXPECT_EQ(state["scene"], "dolve");
  // The clock starts at the seed times 1000 ms, so seed 3 and a wait of 1000 give 4000.
  EXPECT_EQ(state["time"], 3000 + 1000);
  EXPECT_EQ(state["w"], 640);
  int blocks = 0;
  for (auto& o : state["objects"]) {
    if (!o.contains("col")) continue;
    ++blocks;
    EXPECT_EQ(o["kind"], "image");
    EXPECT_EQ(o["file"], "block_" + o["colorname"].get<std::string>() + ".png");
    // The board layer stands at (80, 172); cells are 96 apart; blocks are 72 units at 0.88.
    EXPECT_DOUBLE_EQ(o["x"].get<double>(), 80 + 96 * o["col"].get<int>());
    EXPECT_DOUBLE_EQ(o["y"].get<double>(), 172 + 96 * o["row"].get<int>());
    EXPECT_NEAR(o["width"].get<double>(), 72 * 0.88, 1e-4);
    EXPECT_EQ(o["visible"], true);
    EXPECT_EQ(o["name"], std::to_string(o["col"].get<int>()) + std::to_string(o["row"].get<int>()));
  }
  // Six columns by seven rows. The count also catches an empty object list, on which the loop's
  // checks would pass without running.
  EXPECT_EQ(blocks, 42);
  for (auto& e : state["events"]) EXPECT_NE(e["type"], "sound") << "the first fill pops in silently";

  // The records were written with the stamp.
  std::ifstream records(dir.file("data") + "/records.json");
  nlohmann::json stored = nlohmann::json::parse(records);
  EXPECT_EQ(stored["version"], 18);
}

TEST(Headless, ScreenshotsFollowSizeAndScale) {
  testing_support::TempDir dir;
  std::string shot = dir.file("phone.png");
  GameRun run = runGame("--size 540x960 --scale 2", "wait 100\nshot " + shot + "\n", dir);
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(pngSize(shot), (std::pair<int, int>{1080, 1920}));
}

TEST(Headless, ALineThatCannotRunStopsWithCodeTwo) {
  testing_support::TempDir dir;
  GameRun run = runGame("", "wait 10\nwait ten\ndump -\n", dir);
  EXPECT_EQ(run.code, 2);
  EXPECT_NE(run.err.find(":2:"), std::string::npos) << run.err;
  EXPECT_TRUE(run.out.empty()) << "nothing after the bad line runs";
}

TEST(Headless, AnUnknownSceneIsAClearError) {
  testing_support::TempDir dir;
  GameRun run = runGame("--scene nowhere", "dump -\n", dir);
  EXPECT_EQ(run.code, 2);
  EXPECT_NE(run.err.find("nowhere"), std::string::npos) << run.err;
}

TEST(Headless, OptionsARunCannotUseAreRefusedWithCodeTwo) {
  struct Case {
    const char* args;
    const char* option;  // named in the message
  };
  // Numbers out of range are mixed with values that are not finite: 4294967296 is 2^32, one past
  // the largest seed taken, and 18446744073709551616 is 2^64, one past a 64-bit integer.
  const Case cases[] = {
      {"--seed 2e16", "--seed"},    {"--seed 1e30", "--seed"},       {"--seed 18446744073709551616", "--seed"},
      {"--seed nan", "--seed"},     {"--seed inf", "--seed"},        {"--seed -1", "--seed"},
      {"--seed 1.5", "--seed"},     {"--seed 4294967296", "--seed"}, {"--size nanx960", "--size"},
      {"--size 640xnan", "--size"}, {"--size infx960", "--size"},    {"--size 640x-inf", "--size"},
      {"--scale nan", "--scale"},   {"--scale inf", "--scale"},      {"--scene ''", "scene"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    testing_support::TempDir dir;
    GameRun run = runGame(c.args, "wait 1000\ndump -\n", dir);
    EXPECT_EQ(run.code, 2) << run.err;
    EXPECT_NE(run.err.find(c.option), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());
  }
}

TEST(Headless, TheLargestSeedKeepsTheClockExact) {
  testing_support::TempDir dir;
  GameRun run = runGame("--seed 4294967295 --scene dolve-timed", "wait 2000\ndump -\n", dir);
  ASSERT_EQ(run.code, 0) << run.err;
  nlohmann::json state = nlohmann::json::parse(run.out);
  // The sum is 4294967297000: too large for 32 bits and not exact in a float, but far below 2^53,
  // up to which a double holds whole numbers exactly.
  EXPECT_EQ(state["time"], 4294967295.0 * 1000 + 2000);
}

TEST(Headless, AScriptOrAPictureThatIsNoFileExitsWithCodeTwo) {
  struct Case {
    std::string args;
    const char* said;
  };
  testing_support::TempDir dir;
  std::ofstream(dir.file("shot.txt")) << "wait 10\nshot /dev/full\n";
  // On Linux /dev/zero never ends, so the script reader has to stop at a length of its own, and
  // /dev/full opens but refuses writes, so the shot fails only when the picture is written.
  const Case cases[] = {
      {"--headless --script '" + dir.path() + "'", "folder"},
      {"--headless --script /dev/zero", "long"},
      {"--headless --script '" + dir.file("none.txt") + "'", "none.txt"},
      {"--headless --script '" + dir.file("shot.txt") + "'", "/dev/full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    GameRun run = runDolve(c.args, dir);
    EXPECT_EQ(run.code, 2) << run.err.substr(0, 300);
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err.substr(0, 300);
    EXPECT_LT(run.err.size(), 500u);
  }
}

TEST(Headless, AFirstLaunchPlaysTheTutorialThroughToTheMenuAndTheNextLaunchOpensIt) {
  testing_support::TempDir dir;
  // Content units on a 640 x 960 screen: the tutorial's boards stand with column 2 on the
  // centre line, 96 units between cells.
  const std::string tutorial =
      "wait 600\n"
      "tap 128 586\nwait 600\ntap 416 586\nwait 1200\n"           // screen 1: the reds, then the greens
      "drag 320 576 390 576\nwait 600\ntap 512 576\nwait 1000\n"  // screen 2: red onto blue, the purples
      "drag 224 576 224 506\nwait 600\ntap 128 576\nwait 1200\n"  // yellow onto blue, the greens
      "tap 320 480\nwait 1200\n"                                  // screen 3: anywhere
      "tap 320 495\nwait 1200\n"                                  // screen 4: LET'S PLAY
      "dump -\n";
  // No --scene is given, so the game itself picks where to open from what its data folder holds:
  // nothing yet here, a finished tutorial in the second run.
  GameRun first = runGame("", tutorial, dir);
  ASSERT_EQ(first.code, 0) << first.err;
  nlohmann::json end = nlohmann::json::parse(first.out);
  std::vector<std::string> opened;
  for (auto& e : end["events"])
    if (e["type"] == "scene") opened.push_back(e["name"]);
  EXPECT_EQ(opened, (std::vector<std::string>{"howtoplay1", "howtoplay2", "howtoplay3", "howtoplay4", "menu"}));
  std::ifstream records(dir.file("data") + "/records.json");
  EXPECT_EQ(nlohmann::json::parse(records)["tutorialComplete"], true);

  // The next launch opens the menu; the first press of a mode introduces it, PLAY opens it.
  GameRun second = runGame("", "dump -\nwait 600\ntap 320 460\nwait 600\ntap 320 760\nwait 600\ndump -\n", dir);
  ASSERT_EQ(second.code, 0) << second.err;
  // Each dump writes its JSON on one line, so the first line is the state before any tap and the
  // second the state after the last.
  std::istringstream lines(second.out);
  std::string atStart, atEnd;
  std::getline(lines, atStart);
  std::getline(lines, atEnd);
  EXPECT_EQ(nlohmann::json::parse(atStart)["scene"], "menu");
  EXPECT_EQ(nlohmann::json::parse(atEnd)["scene"], "dolve");
}

TEST(CommandLine, HelpNamesEveryOptionAndTheKeysAndVersionTheVersion) {
  testing_support::TempDir dir;
  GameRun help = runDolve("--help", dir);
  EXPECT_EQ(help.code, 0) << help.err;
  for (const char* text : {"--headless", "--script", "--data-dir", "--platform", "--seed", "--size", "--scale",
                           "--scene", "--services", "--help", "--version", "Escape", "F11", "Ctrl+Q", "mouse"})
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
  GameRun version = runDolve("--version", dir);
  EXPECT_EQ(version.code, 0) << version.err;
  EXPECT_EQ(version.out.rfind("dolve ", 0), 0u) << version.out;
  EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 1) << version.out;
}

}  // namespace
