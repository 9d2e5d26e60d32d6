// The game in a real window under a real window manager: openbox on an Xvfb display of its own
// (found with -displayfd, so tests running side by side never share one). Where the window
// opens launch after launch, fullscreen remembered and left, the minimum size the window
// manager is told, and the wheel in the achievements view. Xvfb, openbox and every game
// launched die with the test, however it ends.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

// Last: its macros (None, Bool, Status) would rename words of the headers above.
#include <X11/Xlib.h>

namespace {

using namespace std::chrono_literals;

/// Starts a program with these arguments; it is killed when the test process ends. fdFrom is
/// handed to the child as fdTo (-1: none); out receives its standard output and error.
pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env = {}, int fdFrom = -1,
            int fdTo = -1, const std::string& out = "/dev/null") {
  pid_t pid = fork();
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() == 1) _exit(127);  // the test is already gone
  if (fdFrom >= 0) dup2(fdFrom, fdTo);
  int o = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (o >= 0) dup2(o, 1), dup2(o, 2);
  for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

/// Waits up to timeout for the child to end; its exit status, or nothing if it still runs.
std::optional<int> waitFor(pid_t pid, std::chrono::milliseconds timeout) {
  auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    if (std::chrono::steady_clock::now() > until) return std::nullopt;
    std::this_thread::sleep_for(20ms);
  }
}

void stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  if (!waitFor(pid, 3s)) {
    kill(pid, SIGKILL);
    waitFor(pid, 3s);
  }
  pid = -1;
}

/// A command of the X tools (fixed words and numbers only), its standard output.
std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// Generous: on a machine busy with other builds and tests a window can take a while to come.
bool eventually(const std::function<bool()>& ok, std::chrono::milliseconds timeout = 30s) {
  auto until = std::chrono::steady_clock::now() + timeout;
  while (!ok()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Geometry&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Geometry& g) {
  return o << g.width << "x" << g.height << " at (" << g.x << ", " << g.y << ")";
}

class RealWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "xwd"})
      ASSERT_FALSE(run(std::string("command -v ") + tool).empty())
          << tool << " is missing: scripts/setup.sh installs it";
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    xvfb_ = spawn({"Xvfb", "-displayfd", "9", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"}, {},
                  fds[1], 9);
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (number.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0) {
      char c[16];
      ssize_t n = read(fds[0], c, sizeof c);
      if (n <= 0) break;
      number.append(c, static_cast<size_t>(n));
    }
    close(fds[0]);
    ASSERT_NE(number.find('\n'), std::string::npos) << "Xvfb gave no display";
    display_ = ":" + number.substr(0, number.find('\n'));
    setenv("DISPLAY", display_.c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(startWindowManager());
  }
  virtual void startWindowManager() {
    openbox_ = spawn({"openbox", "--sm-disable"}, {"DISPLAY=" + display_});
    ASSERT_TRUE(eventually([] {
      return run("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos;
    })) << "openbox did not start";
  }
  virtual void stopWindowManager() { stop(openbox_); }
  void TearDown() override {
    stop(game_);
    stopWindowManager();
    stop(xvfb_);
  }
  /// Waits until the game's window is on screen; false, with the reason, when it never is.
  ::testing::AssertionResult shown() {
    std::optional<int> ended;
    bool seen = eventually([&] {
      std::string id = run("xdotool search --onlyvisible --pid " + std::to_string(game_));
      window_ = id.substr(0, id.find('\n'));
      if (window_.empty() && !ended) ended = waitFor(game_, 0ms);
      if (ended) game_ = -1;  // reaped: nothing left to stop
      return !window_.empty() || ended.has_value();
    });
    if (seen && !ended) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "no window; "
           << (ended ? "the game ended with " + std::to_string(*ended) : std::string("the game still runs"))
           << "; its windows: " << run("xdotool search --pid " + std::to_string(game_)) << "; the game said: " << log();
  }

  std::string windowJson() const { return data_.file("window.json"); }
  nlohmann::json savedPlace() const {
    std::ifstream in(windowJson());
    return nlohmann::json::parse(in, nullptr, false);
  }
  std::string log() const { return testing_support::readFile(data_.file("game.log")); }

  /// Starts the game and waits until its window is on screen, placed by the window manager.
  void launch(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {DOLVE_BINARY_PATH, "--data-dir", data_.path()};
    args.insert(args.end(), extra.begin(), extra.end());
    game_ = spawn(args, {"DISPLAY=" + display_, "SDL_AUDIODRIVER=dummy"}, -1, -1, data_.file("game.log"));
    ASSERT_TRUE(shown());
    // Framed and still: the same place twice, a moment apart.
    ASSERT_TRUE(eventually([this] {
      if (run("xprop -id " + window_ + " _NET_FRAME_EXTENTS").find(" = ") == std::string::npos) return false;
      Geometry a = geometry();
      std::this_thread::sleep_for(150ms);
      return a == geometry();
    })) << "the window did not settle";
  }
  /// The inside of the window: where the game draws, on the screen.
  Geometry geometry() const {
    std::string info = run("xwininfo -id " + window_);
    auto field = [&](const char* name) {
      std::smatch m;
      std::regex re(std::string(name) + ":\\s+(-?[0-9]+)");
      return std::regex_search(info, m, re) ? std::stoi(m[1]) : -99999;
    };
    return {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height")};
  }
  bool fullscreen() const {
    return run("xprop -id " + window_ + " _NET_WM_STATE").find("_NET_WM_STATE_FULLSCREEN") != std::string::npos;
  }
  void key(const std::string& keys) {
    run("xdotool windowactivate --sync " + window_);
    run("xdotool key --clearmodifiers " + keys);
  }
  void toggleFullscreen() {
    bool was = fullscreen();
    key("F11");
    ASSERT_TRUE(eventually([&] { return fullscreen() != was; })) << "F11 changed nothing";
    std::this_thread::sleep_for(300ms);  // the window manager's resize
  }
  /// Quits with Ctrl+Q, as a player does, and waits for the game to end.
  void quit() {
    key("ctrl+q");
    auto code = waitFor(game_, 30s);
    ASSERT_TRUE(code) << "the game did not quit";
    EXPECT_EQ(*code, 0) << log();
    game_ = -1;
  }

  testing_support::TempDir data_;
  std::string display_, window_;
  pid_t xvfb_ = -1, openbox_ = -1, game_ = -1;
};

TEST_F(RealWindow, FiveLaunchesInARowOpenAtTheSamePlaceToThePixel) {
  struct Case {
    const char* name;
    std::string file;  ///< window.json before the first launch; empty for none
  };
  const Case cases[] = {
      {"first launch", ""},
      {"a remembered place", R"({"x": 100, "y": 150, "width": 400, "height": 600, "fullscreen": false})"},
      {"near the top left", R"({"x": 0, "y": 0, "width": 500, "height": 750, "fullscreen": false})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(windowJson());
    if (!c.file.empty()) std::ofstream(windowJson()) << c.file;
    std::optional<Geometry> first;
    for (int n = 1; n <= 5; ++n) {
      ASSERT_NO_FATAL_FAILURE(launch());
      Geometry g = geometry();
      if (!first) first = g;
      EXPECT_EQ(g, *first) << "launch " << n;
      ASSERT_NO_FATAL_FAILURE(quit());
      if (HasFatalFailure()) return;
    }
  }
}

TEST_F(RealWindow, FullscreenIsRememberedAndLeftForTheWindowedPlace) {
  ASSERT_NO_FATAL_FAILURE(launch());
  Geometry windowed = geometry();
  ASSERT_NO_FATAL_FAILURE(toggleFullscreen());
  ASSERT_NO_FATAL_FAILURE(quit());
  // Twice in fullscreen: the windowed place is kept all along.
  for (int n = 1; n <= 2; ++n) {
    SCOPED_TRACE(n);
    ASSERT_NO_FATAL_FAILURE(launch());
    EXPECT_TRUE(eventually([this] { return fullscreen(); })) << "opens fullscreen again";
    ASSERT_NO_FATAL_FAILURE(quit());
    nlohmann::json saved = savedPlace();
    EXPECT_EQ(saved["fullscreen"], true);
    EXPECT_EQ(saved["width"], windowed.width);
    EXPECT_EQ(saved["height"], windowed.height);
    EXPECT_EQ(log().find("could not be read"), std::string::npos) << log();
  }
  // Out of fullscreen: the window is back where it was, and stays there.
  ASSERT_NO_FATAL_FAILURE(launch());
  ASSERT_TRUE(eventually([this] { return fullscreen(); }));
  ASSERT_NO_FATAL_FAILURE(toggleFullscreen());
  EXPECT_TRUE(eventually([&] { return geometry() == windowed; })) << geometry() << " instead of " << windowed;
  ASSERT_NO_FATAL_FAILURE(quit());
  ASSERT_NO_FATAL_FAILURE(launch());
  EXPECT_FALSE(fullscreen());
  EXPECT_EQ(geometry(), windowed);
  ASSERT_NO_FATAL_FAILURE(quit());
}

TEST_F(RealWindow, ARememberedSizeTooLargeForTheScreenKeepsItsFrameOnTheScreen) {
  // The screen is 1280 x 1024, with no panel: the frame (title bar and borders) must fit too.
  for (const char* file : {R"({"x": 0, "y": 0, "width": 32768, "height": 32768, "fullscreen": false})",
                           R"({"x": 300, "y": 500, "width": 700, "height": 1100, "fullscreen": false})"}) {
    SCOPED_TRACE(file);
    std::ofstream(windowJson()) << file;
    ASSERT_NO_FATAL_FAILURE(launch());
    std::smatch m;
    std::string extents = run("xprop -id " + window_ + " _NET_FRAME_EXTENTS");
    ASSERT_TRUE(std::regex_search(extents, m, std::regex("= ([0-9]+), ([0-9]+), ([0-9]+), ([0-9]+)"))) << extents;
    int left = std::stoi(m[1]), right = std::stoi(m[2]), top = std::stoi(m[3]), bottom = std::stoi(m[4]);
    Geometry g = geometry();
    EXPECT_GE(g.x - left, 0) << g;
    EXPECT_GE(g.y - top, 0) << g;
    EXPECT_LE(g.x + g.width + right, 1280) << g;
    EXPECT_LE(g.y + g.height + bottom, 1024) << g << " with a frame of " << top << " above and " << bottom << " below";
    EXPECT_GE(g.height, 1024 - top - bottom - 2) << "as large as the screen lets it be";
    ASSERT_NO_FATAL_FAILURE(quit());
  }
}

TEST_F(RealWindow, TheWindowManagerKnowsTheMinimumSize) {
  ASSERT_NO_FATAL_FAILURE(launch());
  EXPECT_NE(run("xprop -id " + window_ + " WM_NORMAL_HINTS").find("minimum size: 320 by 480"), std::string::npos)
      << run("xprop -id " + window_ + " WM_NORMAL_HINTS");
  run("xdotool windowsize " + window_ + " 200 300");
  std::this_thread::sleep_for(500ms);
  Geometry g = geometry();
  EXPECT_GE(g.width, 320);
  EXPECT_GE(g.height, 480);
  ASSERT_NO_FATAL_FAILURE(quit());
}

/// The window's picture, as the X server has it.
std::string picture(const std::string& window) { return run("xwd -silent -id " + window); }

/// The window's picture once it has stopped changing (two alike 150 ms apart), or the last one
/// after 10 s: a loaded machine draws a slide or a scroll later than an idle one.
std::string settledPicture(const std::string& window) {
  std::string last = picture(window);
  for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(150ms);
    std::string now = picture(window);
    if (now == last) return now;
    last = std::move(now);
  }
  return last;
}

/// The first settled picture that is not `before`, or `before` if none comes within 10 s.
std::string changedPicture(const std::string& window, const std::string& before) {
  for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;) {
    std::string now = settledPicture(window);
    if (now != before) return now;
    std::this_thread::sleep_for(100ms);
  }
  return before;
}

/// How many colours the bottom pixel row of an xwd picture (32 bits a pixel) holds.
int coloursOfTheLastRow(const std::string& xwd) {
  auto word = [&](std::size_t at) {
    if (at + 4 > xwd.size()) return 0u;
    auto b = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(xwd[at + i])); };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
  };
  unsigned width = word(16), height = word(20), bitsPerPixel = word(44), bytesPerLine = word(48);
  if (bitsPerPixel != 32 || height == 0 || xwd.size() < std::size_t(height) * bytesPerLine) return -1;
  std::size_t row = xwd.size() - bytesPerLine;
  std::set<std::string> colours;
  for (unsigned x = 0; x < width; ++x) colours.insert(xwd.substr(row + 4 * x, 3));
  return static_cast<int>(colours.size());
}

TEST_F(RealWindow, TheWheelScrollsTheAchievementsViewAndNoLineShowsUnderClose) {
  std::ofstream(data_.file("records.json")) << R"({"version": 17, "tutorialComplete": true})";
  ASSERT_NO_FATAL_FAILURE(launch({"--scene", "menu"}));
  std::string menu = settledPicture(window_);  // the menu has slid in
  // The trophy of the icon row, at (320, 895) of the 640 x 960 content, letterboxed.
  // Read from the window's size at each use: on a loaded machine the window manager may still
  // be placing or sizing the window after the menu has drawn.
  auto at = [&](double x, double y) {
    Geometry g = geometry();
    double scale = std::min(g.width / 640.0, g.height / 960.0);
    double left = (g.width - 640 * scale) / 2, top = (g.height - 960 * scale) / 2;
    return std::to_string(static_cast<int>(left + x * scale)) + " " + std::to_string(static_cast<int>(top + y * scale));
  };
  run("xdotool windowactivate --sync " + window_);
  run("xdotool mousemove --window " + window_ + " " + at(320, 895) + " click 1");
  std::string opened = changedPicture(window_, menu);
  ASSERT_FALSE(opened.empty());
  ASSERT_TRUE(opened != menu) << "the trophy did not open the achievements view";
  EXPECT_EQ(coloursOfTheLastRow(opened), 1);
  // Down a notch at a time, the pointer over the list each time (the wheel goes to the window
  // under it): the list moves, and its lines pass under the CLOSE bar unseen.
  std::string scrolled = opened;
  for (int notch = 1; notch <= 8; ++notch) {
    run("xdotool mousemove --window " + window_ + " " + at(320, 480) + " click 5");
    scrolled = settledPicture(window_);
    EXPECT_EQ(coloursOfTheLastRow(scrolled), 1) << "a line under the CLOSE bar after " << notch << " notches";
  }
  if (scrolled == opened) scrolled = changedPicture(window_, opened);
  EXPECT_TRUE(scrolled != opened) << "the wheel did not move the list";
  run("xdotool mousemove --window " + window_ + " " + at(320, 480) + " click --repeat 20 --delay 30 4");  // up, past the top
  EXPECT_TRUE(changedPicture(window_, scrolled) == opened) << "back at the top, as it opened";
  ASSERT_NO_FATAL_FAILURE(quit());
}


/// A window manager that lets a window's first map request go unanswered, as openbox does with
/// one that comes while it starts (it waits there until the next event reaches openbox, for
/// good on an idle display), and maps it at the next request. Nothing else is managed: no frame,
/// and every configure request is granted as asked.
class ForgetfulWindowManager : public RealWindow {
 protected:
  void startWindowManager() override {
    std::atomic<bool> ready = false;
    manager_ = std::thread([this, &ready] {
      ::Display* d = XOpenDisplay(display_.c_str());
      if (!d) return void(ready = true);
      XSelectInput(d, DefaultRootWindow(d), SubstructureRedirectMask);
      XSync(d, False);
      ready = true;
      std::map<::Window, int> asked;
      pollfd p{ConnectionNumber(d), POLLIN, 0};
      while (!stopping_) {
        if (!XPending(d)) {
          poll(&p, 1, 50);
          continue;
        }
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == MapRequest && ++asked[e.xmaprequest.window] > 1) {
          XMapWindow(d, e.xmaprequest.window);
          ++mapped_;
        } else if (e.type == ConfigureRequest) {
          const XConfigureRequestEvent& r = e.xconfigurerequest;
          XWindowChanges c{r.x, r.y, r.width, r.height, r.border_width, r.above, r.detail};
          XConfigureWindow(d, r.window, static_cast<unsigned>(r.value_mask), &c);
        }
        XFlush(d);
      }
      XCloseDisplay(d);
    });
    ASSERT_TRUE(eventually([&] { return ready.load(); }));
  }
  void stopWindowManager() override {
    stopping_ = true;
    if (manager_.joinable()) manager_.join();
  }

  std::thread manager_;
  std::atomic<bool> stopping_ = false;
  std::atomic<int> mapped_ = 0;
};

TEST_F(ForgetfulWindowManager, AMapRequestLeftUnansweredIsMadeAgainAndTheWindowShows) {
  game_ = spawn({DOLVE_BINARY_PATH, "--data-dir", data_.path()}, {"DISPLAY=" + display_, "SDL_AUDIODRIVER=dummy"}, -1,
                -1, data_.file("game.log"));
  ASSERT_TRUE(shown());
  EXPECT_EQ(mapped_, 1);
  // And it plays on: a player closing it (here the system, with SIGTERM) ends it as usual.
  kill(game_, SIGTERM);
  auto code = waitFor(game_, 30s);
  ASSERT_TRUE(code) << "the game did not quit";
  EXPECT_EQ(*code, 0) << log();
  game_ = -1;
}

}  // namespace
