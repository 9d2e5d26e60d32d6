// What a player waits for in the real window: start-up to the screen's content shown (later
// launches open the menu, the first one the tutorial, and a game screen), against a bare SDL2
// program, the medians with the fastest and slowest launch; peak memory two seconds after the
// first frame, the CPU a drawn frame costs in speed mode, and what a board at rest and a
// paused one cost. Every program runs under the frame probe (a preloaded library that notes the
// frames presented and reads them back until one has content), on the display in DISPLAY or else on an Xvfb of its own; the programs take
// turns for several rounds and the medians are printed, each beside its goal.
//
//   window_bench [--rounds N] [--game LABEL=PATH]... [--what-if] [--bare PATH] [--probe LIB]
//
// --what-if adds a row for the first game run with SDL's software renderer presented without
// OpenGL, whatever the game would choose.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/frame_probe.h"

// Every launch gets a zeroed probe file that is mapped here and by the preloaded library, and the
// start-up time is read from that shared memory. CPU time and wake-ups are differences between two
// /proc readings taken at fixed offsets after the first frame. Samples gather by program label and
// measure, and the end of main turns them into medians and ratios. All launches use one work
// folder and one probe file, so they must run one after another: each Launch stops its program
// before the next is made.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double nowMs() { return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count(); }
void sleepMs(double ms) { std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms)); }

// Starts a program looked up through PATH and returns its pid, or -1 if it could not be started.
// The caller owns the child and must reap it, through stop or waitpid.
pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, bool quiet) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  for (auto& add : extraEnv) {
    // The name keeps its '=', so "DISPLAY=:5" replaces "DISPLAY=:0" but leaves a longer name such
    // as DISPLAY_X alone. Entries must have the form NAME=value. Of two entries with one name, the
    // later wins.
    std::string name = add.substr(0, add.find('=') + 1);
    std::erase_if(env, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
    env.push_back(add);
  }
  // These pointers lead into args and env, so neither may change before the spawn call has
  // returned.
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  argv.push_back(nullptr), envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = -1;
  // The call returns an error number instead of setting errno, and pid may hold anything after a
  // failure, so it is set back to -1.
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Gives the exit code, or -1 when the program did not start or was ended by a signal. It waits
// without a time limit.
int runToEnd(const std::vector<std::string>& args) {
  pid_t pid = spawn(args, {}, true);
  if (pid < 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Asks politely first: 300 polls of 10 ms give the program about 3 s to end before SIGKILL. The
// waitpid calls also reap it, so pid must be a child that nobody has reaped yet.
void stop(pid_t pid) {
  kill(pid, SIGTERM);
  for (int i = 0; i < 300; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    sleepMs(10);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

/// The display the windows open on: DISPLAY's, or an Xvfb started here and stopped at the end.
class Display {
 public:
  bool open() {
    if (const char* d = std::getenv("DISPLAY"); d && *d) {
      name_ = d, what_ = std::string("the display ") + d;
      return true;
    }
    int fds[2];
    if (pipe(fds) != 0) return false;
    // Xvfb picks a free display number itself and writes it to this descriptor. The child inherits
    // it because pipe() does not set close-on-exec.
    std::string fd = std::to_string(fds[1]);
    pid_ = spawn({"Xvfb", "-displayfd", fd, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"}, {}, true);
    // Our copy of the write end has to go, or the read below would never see the end of the pipe
    // if Xvfb quit without writing a number.
    close(fds[1]);
    if (pid_ < 0) {
      close(fds[0]);
      return false;
    }
    // The read blocks until Xvfb is ready and sends its number and a newline. "99\n" becomes
    // display ":99"; an empty number means it quit first.
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return false;
    name_ = ":" + number, what_ = "an Xvfb of its own (" + name_ + ", 1920x1080, no window manager)";
    return true;
  }
  ~Display() {
    // pid_ stays -1 when DISPLAY was used, so only an Xvfb started here is stopped.
    if (pid_ > 0) stop(pid_);
  }
  const std::string& name() const { return name_; }
  const std::string& what() const { return what_; }

 private:
  pid_t pid_ = -1;
  std::string name_, what_;
};

/// What a running program has used so far, summed over its threads.
struct Usage {
  double cpuMs = 0;
  long wakeUps = 0;  // voluntary context switches: each is a sleep the program woke from
};

// Reads the threads alive at this moment. The figures are totals since each thread began, so
// callers subtract two readings. A pid without a /proc folder gives zeros, as the error code keeps
// the opening of the folder from throwing.
Usage usage(pid_t pid) {
  Usage u;
  std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code ec;
  for (auto& t : fs::directory_iterator(tasks, ec)) {
    std::ifstream sched(t.path() / "schedstat");
    double ns = 0;
    // The first number in schedstat is the time spent on the CPU in nanoseconds: 2500000 adds 2.5
    // ms.
    if (sched >> ns) u.cpuMs += ns / 1e6;
    std::ifstream status(t.path() / "status");
    std::string line;
    // The name must match from the start of the line, which keeps out nonvoluntary_ctxt_switches.
    // It is 24 characters long with its colon, and atol skips the blank after it.
    while (std::getline(status, line))
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) u.wakeUps += std::atol(line.c_str() + 24);
  }
  return u;
}

// VmHWM is the highest resident size so far, in kB, so 40960 gives 40 MiB. The result is 0 if the
// process or the line is not there.
double peakMiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024;
  return 0;
}

// The label is also the key of the samples, so two programs with the same label would pool their
// figures.
struct Program {
  std::string label;
  std::vector<std::string> args;  // without a data folder or scene
  std::vector<std::string> env;
  bool game = true;
};

/// One launch under the probe.
class Launch {
 public:
  Launch(const Program& p, const std::string& probeLib, const std::string& display, const fs::path& work,
         const std::vector<std::string>& extraArgs) {
    probeFile_ = work / "probe";
    {
      std::ofstream f(probeFile_, std::ios::binary | std::ios::trunc);
      FrameProbe zero{};
      f.write(reinterpret_cast<const char*>(&zero), sizeof zero);
    }
    int fd = ::open(probeFile_.c_str(), O_RDWR);
    void* at = mmap(nullptr, sizeof(FrameProbe), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    probe_ = at == MAP_FAILED ? nullptr : static_cast<FrameProbe*>(at);
    std::vector<std::string> args = p.args;
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    std::vector<std::string> env = p.env;
    env.push_back("LD_PRELOAD=" + probeLib);
    env.push_back(std::string(FRAME_PROBE_ENV) + "=" + probeFile_.string());
    env.push_back("DISPLAY=" + display);
    startNs_ = static_cast<std::int64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count());
    pid_ = probe_ ? spawn(args, env, true) : -1;
  }
  ~Launch() {
    if (pid_ > 0) stop(pid_);
    if (probe_) munmap(probe_, sizeof(FrameProbe));
  }
  pid_t pid() const { return pid_; }
  /// Milliseconds from the launch to the first frame presented; nothing if none came in 20 s.
  std::optional<double> firstFrame() {
    std::optional<double> ms = waitFor(probe_->firstNs);
    if (ms) firstAt_ = nowMs();
    return ms;
  }
  /// Milliseconds from the launch to the first frame with content presented (after
  /// firstFrame()); nothing if none came in 20 s.
  std::optional<double> firstContent() { return waitFor(probe_->contentNs); }
  /// Sleeps until ms after the first frame.
  void until(double ms) const { sleepMs(std::max(0.0, firstAt_ + ms - nowMs())); }
  long frames() const { return __atomic_load_n(&probe_->frames, __ATOMIC_ACQUIRE); }

 private:
  /// Milliseconds from the launch to the moment the game wrote `stamp`; nothing if it did not
  /// within 20 s or the game ended first.
  std::optional<double> waitFor(const std::int64_t& stamp) {
    if (pid_ <= 0) return std::nullopt;
    for (double waited = 0; waited < 20000; waited += 0.5) {
      if (std::int64_t ns = __atomic_load_n(&stamp, __ATOMIC_ACQUIRE)) return static_cast<double>(ns - startNs_) / 1e6;
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return std::nullopt;
      }
      sleepMs(0.5);
    }
    return std::nullopt;
  }

  fs::path probeFile_;
  FrameProbe* probe_ = nullptr;
  pid_t pid_ = -1;
  std::int64_t startNs_ = 0;
  // On the scale of nowMs; set only when firstFrame succeeds, which must therefore come before
  // until.
  double firstAt_ = 0;
};

// Sorts its own copy. {3, 1, 2} gives 2 and {1, 2, 3, 10} gives 2.5; no samples give -1, which
// fixed prints as "-".
double median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::string fixed(double v, int decimals) {
  if (v < 0) return "-";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

/// A median with the smallest and the largest sample: "73 ms (70-90)".
std::string spread(const std::vector<double>& v) {
  if (v.empty()) return "-";
  auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  return fixed(median(v), 0) + " ms (" + fixed(*lo, 0) + "-" + fixed(*hi, 0) + ")";
}

/// The figures, by program then by measure, one sample per round.
using Samples = std::map<std::string, std::map<std::string, std::vector<double>>>;

// Length of each CPU window: speed mode is sampled from 1000 to 4000 ms after the first frame, the
// still boards from 2500 to 5500 ms.
constexpr double sampleMs = 3000;

void measureGame(const Program& p, const std::string& probe, const std::string& display, const fs::path& work,
                 const fs::path& laterTemplate, Samples& out) {
  auto& s = out[p.label];
  auto laterDir = [&] {
    fs::path d = work / "later";
    fs::remove_all(d);
    fs::copy(laterTemplate, d, fs::copy_options::recursive);
    return d.string();
  };
  {  // a later launch: the menu
    Launch l(p, probe, display, work, {"--data-dir", laterDir()});
    if (auto ms = l.firstFrame()) {
      s["menu_ms"].push_back(*ms);
      if (auto c = l.firstContent()) s["menu_content_ms"].push_back(*c);
      l.until(2000);
      s["peak_mib"].push_back(peakMiB(l.pid()));
    }
  }
  {  // the first launch: the tutorial
    fs::path fresh = work / "fresh";
    fs::remove_all(fresh);
    Launch l(p, probe, display, work, {"--data-dir", fresh.string()});
    if (auto ms = l.firstFrame()) {
      s["tutorial_ms"].push_back(*ms);
      if (auto c = l.firstContent()) s["tutorial_content_ms"].push_back(*c);
    }
  }
  {  // speed mode: the blocks shrink at every frame
    Launch l(p, probe, display, work, {"--data-dir", laterDir(), "--scene", "dolve-speed"});
    if (l.firstFrame()) {
      l.until(1000);
      Usage a = usage(l.pid());
      long f0 = l.frames();
      l.until(1000 + sampleMs);
      Usage b = usage(l.pid());
      long frames = l.frames() - f0;
      if (frames > 0) s["speed_ms_per_frame"].push_back((b.cpuMs - a.cpuMs) / static_cast<double>(frames));
      s["speed_core_pct"].push_back((b.cpuMs - a.cpuMs) / sampleMs * 100);
      s["speed_fps"].push_back(static_cast<double>(frames) * 1000 / sampleMs);
    }
  }
  for (bool paused : {false, true}) {  // a moves board at rest, then paused
    Launch l(p, probe, display, work, {"--data-dir", laterDir(), "--scene", "dolve"});
    if (auto ms = l.firstFrame(); !ms) {
      continue;
    } else if (!paused) {
      s["board_ms"].push_back(*ms);
      if (auto c = l.firstContent()) s["board_content_ms"].push_back(*c);
    }
    std::string key = paused ? "paused" : "rest";
    if (paused) {
      l.until(1200);
      // The pause key, typed into the game's window.
      runToEnd({"xdotool", "search", "--sync", "--pid", std::to_string(l.pid()), "windowfocus", "--sync", "key", "p"});
    }
    l.until(2500);
    Usage a = usage(l.pid());
    l.until(2500 + sampleMs);
    Usage b = usage(l.pid());
    s[key + "_core_pct"].push_back((b.cpuMs - a.cpuMs) / sampleMs * 100);
    s[key + "_wakeups"].push_back(static_cast<double>(b.wakeUps - a.wakeUps) * 1000 / sampleMs);
  }
}

void measureBare(const Program& p, const std::string& probe, const std::string& display, const fs::path& work,
                 Samples& out) {
  Launch l(p, probe, display, work, {});
  if (auto ms = l.firstFrame()) {
    out[p.label]["menu_ms"].push_back(*ms);
    if (auto c = l.firstContent()) out[p.label]["content_ms"].push_back(*c);
    l.until(2000);
    out[p.label]["peak_mib"].push_back(peakMiB(l.pid()));
  }
}

/// A data folder as a launch after the tutorial leaves it, made by the game itself.
bool makeLaterTemplate(const std::string& game, const fs::path& dir) {
  fs::create_directories(dir);
  // Kept beside the template, not in it, so it is not copied into the data folders.
  fs::path script = dir.parent_path() / "empty.script";
  std::ofstream(script) << "";
  if (runToEnd({game, "--headless", "--script", script.string(), "--data-dir", dir.string()}) != 0) return false;
  fs::path records = dir / "records.json";
  std::ifstream in(records);
  std::stringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  // The match is on the exact text, spacing included. If the game writes the field in another way,
  // the function fails instead of leaving a folder that opens the tutorial.
  auto at = s.find("\"tutorialComplete\": false");
  if (at == std::string::npos) return false;
  s.replace(at, std::strlen("\"tutorialComplete\": false"), "\"tutorialComplete\": true");
  std::ofstream(records, std::ios::trunc) << s;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  std::string probe = DOLVE_PROBE_PATH;
  std::string bare = DOLVE_BARE_WINDOW_PATH;
  std::vector<Program> games;
  bool whatIf = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--rounds") {
      rounds = std::max(1, std::atoi(next().c_str()));
    } else if (a == "--game") {
      std::string v = next();
      auto eq = v.find('=');
      if (eq == std::string::npos) eq = 0;
      games.push_back({eq ? v.substr(0, eq) : "game", {v.substr(eq ? eq + 1 : 0)}, {}});
    } else if (a == "--what-if") {
      whatIf = true;
    } else if (a == "--bare") {
      bare = next();
    } else if (a == "--probe") {
      probe = next();
    } else {
      std::cerr << "usage: window_bench [--rounds N] [--game LABEL=PATH]... [--what-if] [--bare PATH] [--probe LIB]\n";
      return 2;
    }
  }
  if (games.empty()) games.push_back({"game", {DOLVE_BINARY_PATH}, {}});
  if (whatIf)
    games.push_back({"what-if", games.front().args, {"SDL_RENDER_DRIVER=software", "SDL_FRAMEBUFFER_ACCELERATION=0"}});

  Display display;
  if (!display.open()) {
    std::cout << "window bench: not run: no display (DISPLAY is unset) and Xvfb could not be started\n";
    return 0;
  }
  std::cout << "window bench: on " << display.what() << ", " << rounds << " rounds\n";
  char pattern[] = "/tmp/dolve-window-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  fs::path work = pattern;
  fs::path later = work / "later-template";
  if (!makeLaterTemplate(games.front().args.front(), later)) {
    std::cout << "window bench: the game did not make a data folder\n";
    fs::remove_all(work);
    return 1;
  }

  std::vector<Program> bares = {{"bare SDL2 (default renderer)", {bare}, {}, false},
                                {"bare SDL2 (software renderer)", {bare, "software"}, {}, false}};
  Samples samples;
  for (int r = 0; r < rounds; ++r) {
    for (auto& b : bares) measureBare(b, probe, display.name(), work, samples);
    for (auto& g : games) measureGame(g, probe, display.name(), work, later, samples);
    std::cout << "window bench: round " << r + 1 << " of " << rounds << " done\n" << std::flush;
  }
  fs::remove_all(work);

  auto m = [&](const std::string& who, const std::string& what) { return median(samples[who][what]); };
  // The yardstick: the faster bare window's frame, which is all content (its background and a block).
  double bareMs = std::min(m(bares[0].label, "content_ms"), m(bares[1].label, "content_ms"));
  std::cout << "\nmedians (fastest-slowest) of " << rounds << " interleaved launches each\n";
  for (auto& b : bares)
    std::cout << b.label << ": content on screen " << spread(samples[b.label]["content_ms"]) << ", peak "
              << fixed(m(b.label, "peak_mib"), 1) << " MiB\n";
  for (auto& g : games) {
    const std::string& l = g.label;
    std::cout << "\n" << l << " (" << g.args.front() << ")\n";
    // What a player waits for is the screen's content, not its first frame (which may be its
    // background alone while the layers slide in).
    for (auto [key, what] : {std::pair{"menu", "later launch (menu)"}, std::pair{"tutorial", "first launch (tutorial)"},
                             std::pair{"board", "a game screen (moves)"}}) {
      std::string k = key;
      std::string line = "  content on screen, " + std::string(what) + ": ";
      line.resize(std::max<size_t>(line.size(), 48), ' ');
      std::cout << line << spread(samples[l][k + "_content_ms"]) << " = "
                << fixed(m(l, k + "_content_ms") / bareMs, 2) << "x the faster bare window   goal: at most 0.8x"
                << "   (first frame " << spread(samples[l][k + "_ms"]) << ")\n";
    }
    std::cout << "  peak memory 2 s after the first frame: " << fixed(m(l, "peak_mib"), 1)
              << " MiB                                  goal: at most 40 MiB\n";
    std::cout << "  speed mode, CPU per drawn frame:      " << fixed(m(l, "speed_ms_per_frame"), 2) << " ms ("
              << fixed(m(l, "speed_core_pct"), 1) << " % of a core at " << fixed(m(l, "speed_fps"), 0)
              << " fps)             goal: at most 1.5 ms\n";
    std::cout << "  a moves board at rest:                " << fixed(m(l, "rest_wakeups"), 1) << " wake-ups/s, "
              << fixed(m(l, "rest_core_pct"), 2) << " % of a core        goal: 0 wake-ups/s, at most 0.1 %\n";
    std::cout << "  a paused board:                       " << fixed(m(l, "paused_wakeups"), 1) << " wake-ups/s, "
              << fixed(m(l, "paused_core_pct"), 2) << " % of a core        goal: 0 wake-ups/s, at most 0.1 %\n";
  }
  return 0;
}
