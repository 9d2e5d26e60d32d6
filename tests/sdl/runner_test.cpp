/*
 * Drives whole runs of the engine, headless from a script or windowed on SDL's dummy drivers, and
 * checks what a tiny game and the standard streams saw of them. Such a test fills a RunConfig,
 * hands the function from tinyGame to runHeadless or runWindow, and reads the Seen record once the
 * run has returned. Window tests queue their SDL events while the game starts, and the call blocks
 * until something ends the run, so a quit has to be among them or be pushed later. The folder
 * claim and defaults tests call claimDataFolder and resolveDefaults directly, with no game.
 * Environment variables set here outlive their test, so tests that depend on the video driver set
 * it themselves.
 */
#include "engine/sdl/run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "tests/sdl/sdl_test_support.h"

namespace {

using engine::AppEvent;
using engine::sdl::RunConfig;
using sdl_tests::Capture;

/// What a tiny game saw of its run: application events with their clock times, and touches.
struct Seen {
  // The second value is the engine's clock in milliseconds, read as the event arrives.
  std::vector<std::pair<AppEvent, double>> appEvents;
  std::vector<engine::TouchEvent> touches;
  // Both start true so that the headless test, which expects false, also fails if the game was
  // never started.
  bool audioOpenAtStart = true, videoOpenAtStart = true;
  float w = 0, h = 0, pixelScale = 0;
};

/// A game of one full-screen green rect that records everything it hears.
std::function<void(engine::Engine&)> tinyGame(Seen& seen, std::function<void()> afterStart = {}) {
  // The record is held by reference and must outlive the run; afterStart is copied, so a temporary
  // lambda may be passed.
  return [&seen, afterStart](engine::Engine& e) {
    seen.audioOpenAtStart = SDL_WasInit(SDL_INIT_AUDIO) != 0;
    seen.videoOpenAtStart = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    seen.w = e.w(), seen.h = e.h(), seen.pixelScale = e.pixelScale();
    e.setBackground({0, 0, 1, 1});
    // The rect is placed by its middle: one of 640 x 960 at (320, 480) spans 0 to 640 and 0 to
    // 960. Any touch on the content therefore hits it, and the screenshot test can look for it in
    // the corners.
    auto& r = e.stage().sceneLayer().addRect(e.w(), e.h(), {0, 1, 0, 1});
    r.setPosition(e.w() / 2, e.h() / 2);
    r.onTouch = [&seen](const engine::TouchEvent& t) { seen.touches.push_back(t); };
    // Set while the game starts, which is early enough to hear Started: the tests find it as the
    // first entry.
    e.setAppEventHandler([&seen, &e](AppEvent a) { seen.appEvents.emplace_back(a, e.now()); });
    // Runs last, with the touch and event handlers in place, so events pushed from here are
    // recorded.
    if (afterStart) afterStart();
  };
}

class HeadlessTest : public ::testing::Test {
 protected:
  // Builds a configuration whose files all lie in this test's temporary folders. Each call
  // overwrites the same script.txt, so a test that loops over cases must finish one run before it
  // asks for the next configuration.
  RunConfig config(const std::string& script) {
    // The unnamed stream closes at the end of this statement, so the whole script is on disk
    // before a run opens it.
    std::ofstream(dir.file("script.txt")) << script;
    RunConfig c;
    c.scriptPath = dir.file("script.txt");
    c.dataDir = dir.file("data");
    c.assetsDir = assets.path();
    return c;
  }
  testing_support::TempDir dir;
  sdl_tests::TestAssets assets;
};

TEST_F(HeadlessTest, ScreenshotsHaveTheContentSizeTimesTheScale) {
  struct Case {
    float w, h, scale;
    int pixelsW, pixelsH;
  };
  // Zeros mean "not set" and take the headless defaults, 640 x 960 at scale 1. The others multiply
  // out: 100 x 200 at 2 gives 200 x 400 pixels, and 640 x 960 at 0.5 gives 320 x 480.
  for (Case c : {Case{0, 0, 0, 640, 960}, Case{100, 200, 2, 200, 400}, Case{640, 960, 0.5f, 320, 480}}) {
    SCOPED_TRACE(std::to_string(c.pixelsW) + "x" + std::to_string(c.pixelsH));
    std::string png = dir.file("shot.png");
    RunConfig run = config("wait 100\nshot " + png + "\n");
    run.contentWidth = c.w, run.contentHeight = c.h, run.pixelScale = c.scale;
    Seen seen;
    ASSERT_EQ(engine::sdl::runHeadless(run, tinyGame(seen)), 0);
    SDL_Surface* shot = IMG_Load(png.c_str());
    ASSERT_NE(shot, nullptr) << IMG_GetError();
    EXPECT_EQ(shot->w, c.pixelsW);
    EXPECT_EQ(shot->h, c.pixelsH);
    // The game's rect covers the content area edge to edge.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{shot->w / 2, shot->h / 2}, std::pair{shot->w - 1, shot->h - 1}}) {
      Uint8 r, g, b, a;
      // Cleared first because the copy below may fill fewer than four bytes: a 24-bit picture has
      // three bytes a pixel, and the fourth would otherwise be garbage.
      Uint32 value = 0;
      SDL_LockSurface(shot);
      // Rows are stepped by pitch, which counts bytes and may include padding, not by width times
      // pixel size.
      SDL_memcpy(&value, static_cast<Uint8*>(shot->pixels) + y * shot->pitch + x * shot->format->BytesPerPixel,
                 shot->format->BytesPerPixel);
      SDL_UnlockSurface(shot);
      SDL_GetRGBA(value, shot->format, &r, &g, &b, &a);
      // The background is blue, so a pixel the rect missed would read green 0 and fail here.
      EXPECT_EQ(r, 0);
      EXPECT_EQ(g, 255);
      EXPECT_EQ(a, 255);
    }
    SDL_FreeSurface(shot);
    // The cases share one file name; without this, a picture left by one case could pass for one
    // that the next failed to write.
    std::filesystem::remove(png);
  }
}

TEST_F(HeadlessTest, RunsTheScriptOnAVirtualClockWithNoDevicesAndDumpsToStandardOutput) {
  // The comment and the blank line must be skipped without an error or a dump. That leaves two
  // dumps, one before any time has passed and one after the wait and the tap.
  RunConfig run = config("# the first dump\ndump -\n\nwait 500\ntap 320 480\ndump -\nquit\nwait 99999\n");
  run.seedSeconds = 1234;
  run.platform = engine::Platform::iOS;
  Seen seen;
  int code;
  std::string out;
  {
    // The capture has a scope of its own, so standard output is restored before the checks below.
    // The text has to be copied out while the capture still lives.
    Capture capture(std::cout);
    code = engine::sdl::runHeadless(run, tinyGame(seen));
    out = capture.text();
  }
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(seen.audioOpenAtStart);
  EXPECT_FALSE(seen.videoOpenAtStart);
  EXPECT_FLOAT_EQ(seen.w, 640);
  EXPECT_FLOAT_EQ(seen.pixelScale, 1);
  std::istringstream lines(out);
  std::vector<nlohmann::json> dumps;
  // Each dump is one line of JSON. A stray line of other output would make parse throw and so fail
  // the test.
  for (std::string line; std::getline(lines, line);) dumps.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(dumps.size(), 2u);
  // The seed is in seconds and the clock in milliseconds: 1234 becomes 1234000, and the first dump
  // comes before the clock has moved.
  EXPECT_DOUBLE_EQ(dumps[0]["time"].get<double>(), 1234000);
  // The wait alone brings the clock to 1234500, and the tap takes a little more.
  EXPECT_GT(dumps[1]["time"].get<double>(), 1234500);
  EXPECT_LT(dumps[1]["time"].get<double>(), 1234600);  // quit stopped it before the long wait
  // One tap is two touches, a beginning and an end.
  ASSERT_EQ(seen.touches.size(), 2u);
  EXPECT_FLOAT_EQ(seen.touches[0].x, 320);
  // Started before the first line, Exiting after the last.
  ASSERT_EQ(seen.appEvents.size(), 2u);
  EXPECT_EQ(seen.appEvents[0].first, AppEvent::Started);
  EXPECT_DOUBLE_EQ(seen.appEvents[0].second, 1234000);
  EXPECT_EQ(seen.appEvents[1].first, AppEvent::Exiting);
}

TEST_F(HeadlessTest, ABadLineOrAMissingScriptEndsTheRunWithCodeTwo) {
  struct Case {
    std::string script;
    bool exists;
    const char* message;
  };
  for (const Case& c :
       {Case{"wait 10\nfly 1 2\nwait 10\n", true, "script.txt:2"}, Case{"", false, "cannot read the script"}}) {
    // config() would write the script, so the missing case starts from an empty configuration and
    // gets just its paths on the next line.
    RunConfig run = c.exists ? config(c.script) : RunConfig{};
    if (!c.exists) run.scriptPath = dir.file("nowhere.txt"), run.dataDir = dir.file("data");
    Seen seen;
    Capture capture(std::cerr);
    EXPECT_EQ(engine::sdl::runHeadless(run, tinyGame(seen)), 2);
    EXPECT_NE(capture.text().find(c.message), std::string::npos) << capture.text();
  }
}

// Each case puts something at dolve.lock before two claims are tried on the same folder. A usable
// lock file lets the first claim through and refuses the second; anything else refuses both, and
// the message must give the reason.
TEST(FolderClaim, ASecondCopyIsRefusedWhateverTheLockFileIsAndABadOneIsSaidWithItsReason) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    std::function<void(const fs::path& folder, const fs::path& outside)> make;
    const char* reason;  ///< in the first copy's refusal; null: the first copy plays
  };
  const Case cases[] = {
      {"a plain lock file", [](const fs::path& d, const fs::path&) { std::ofstream(d / "dolve.lock") << "1\n"; },
       nullptr},
      {"a folder", [](const fs::path& d, const fs::path&) { fs::create_directory(d / "dolve.lock"); }, "it is a folder"},
      {"a link out of the folder",
       [](const fs::path& d, const fs::path& out) {
         // Known text outside the data folder, compared at the end of the loop to show that a
         // claim did not write through the link.
         std::ofstream(out / "elsewhere") << "kept\n";
         fs::create_symlink(out / "elsewhere", d / "dolve.lock");
       },
       "it is a link"},
      {"a link to nothing",
       [](const fs::path& d, const fs::path& out) { fs::create_symlink(out / "none", d / "dolve.lock"); },
       "it is a link"},
      {"a named pipe", [](const fs::path& d, const fs::path&) { ::mkfifo((d / "dolve.lock").c_str(), 0644); },
       "it is not a regular file"},
      // Whoever may still open it, a copy that may not says why.
      {"mode 000",
       [](const fs::path& d, const fs::path&) {
         // Permission bits do not bind root, so under root this file opens and the first copy
         // plays; other users are expected to be refused.
         std::ofstream(d / "dolve.lock") << "1\n";
         ::chmod((d / "dolve.lock").c_str(), 0);
       },
       ::geteuid() == 0 ? nullptr : "Permission denied"},
      {"another user's file",
       [](const fs::path& d, const fs::path&) {
         std::ofstream(d / "dolve.lock") << "1\n";
         // Giving a file away normally takes root. Where chown fails, the file is made read-only
         // instead, which brings about the same refusal for an ordinary user.
         if (::chown((d / "dolve.lock").c_str(), 65534, 65534) != 0) ::chmod((d / "dolve.lock").c_str(), 0444);
       },
       ::geteuid() == 0 ? nullptr : "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    fs::path folder = fs::path(dir.path()) / "data", outside = fs::path(dir.path()) / "outside";
    fs::create_directories(folder), fs::create_directories(outside);
    c.make(folder, outside);
    RunConfig config;
    config.dataDir = folder.string();
    std::string said, secondSaid;
    // Starts true so that the check for false below proves the claim wrote it. False tells a lock
    // file that cannot be used from a folder that another copy holds.
    bool running = true;
    // The result is the claim itself and must stay alive while the second is tried. Locals are
    // destroyed in reverse order, so both claims end before the temporary folder does.
    auto first = engine::sdl::claimDataFolder(config, said, &running);
    auto second = engine::sdl::claimDataFolder(config, secondSaid);
    EXPECT_FALSE(second) << "never two copies on one folder";
    // Here the second copy was refused because the first is running, so its message names the
    // folder rather than a fault in the lock file.
    if (!c.reason) {
      EXPECT_TRUE(first) << said;
      EXPECT_NE(secondSaid.find("Dolve is already running on " + folder.string()), std::string::npos) << secondSaid;
      continue;
    }
    EXPECT_FALSE(first);
    EXPECT_FALSE(running);
    EXPECT_NE(said.find((folder / "dolve.lock").string()), std::string::npos) << said;
    EXPECT_NE(said.find(c.reason), std::string::npos) << said;
    // This file exists in the link case alone; the other cases skip the check.
    if (fs::exists(outside / "elsewhere")) EXPECT_EQ(testing_support::readFile(outside / "elsewhere"), "kept\n");
  }
}

TEST(FolderClaim, AFolderRemovedAndMadeAgainStillRefusesASecondCopy) {
  namespace fs = std::filesystem;
  testing_support::TempDir dir;
  RunConfig config;
  config.dataDir = (fs::path(dir.path()) / "data").string();
  fs::create_directories(config.dataDir);
  std::string said;
  auto first = engine::sdl::claimDataFolder(config, said);
  ASSERT_TRUE(first) << said;
  // The lock file goes with the folder while the first claim is still held. The new folder has no
  // lock file, so looking for one inside it would not be enough to refuse the second claim.
  fs::remove_all(config.dataDir);
  fs::create_directories(config.dataDir);
  bool running = false;
  EXPECT_FALSE(engine::sdl::claimDataFolder(config, said, &running));
  EXPECT_TRUE(running);
  // Both claims are made by this test, so the process named as the holder is this very one.
  EXPECT_NE(said.find("(process " + std::to_string(::getpid()) + ")"), std::string::npos) << said;
  // Reached by another path to the same folder, it is the same folder.
  fs::create_directory_symlink(config.dataDir, fs::path(dir.path()) / "alias");
  RunConfig alias;
  alias.dataDir = (fs::path(dir.path()) / "alias").string();
  EXPECT_FALSE(engine::sdl::claimDataFolder(alias, said));
  // Ends the first claim. The claim in the next line is a temporary that ends with its statement.
  first.reset();
  EXPECT_TRUE(engine::sdl::claimDataFolder(config, said)) << "free again once the first has closed";
}

TEST(RunDefaultsTest, UnsetValuesTakeTheDefaultsOfTheirMode) {
  testing_support::TempDir home;
  // Points the default data folder into a temporary one, because resolveDefaults creates the
  // folder and would otherwise do so in the user's own data directory.
  sdl_tests::setEnv("XDG_DATA_HOME", home.path().c_str());
  RunConfig given;
  RunConfig headless = engine::sdl::resolveDefaults(given, engine::sdl::RunMode::Headless);
  EXPECT_FLOAT_EQ(headless.contentWidth, 640);
  EXPECT_FLOAT_EQ(headless.contentHeight, 960);
  EXPECT_FLOAT_EQ(headless.pixelScale, 1);
  // The seed is an optional, so this fails for an unset value as well as for any number but 0.
  EXPECT_EQ(headless.seedSeconds, 0);
  EXPECT_EQ(std::filesystem::path(headless.assetsDir).filename(), "assets");
  EXPECT_EQ(std::filesystem::path(headless.dataDir).filename(), "dolve");
  EXPECT_TRUE(std::filesystem::is_directory(headless.dataDir));
  // Searching backwards from position 0 can match at the very start alone, so this asks whether
  // the path begins with the temporary folder.
  EXPECT_EQ(headless.dataDir.rfind(home.path(), 0), 0u) << headless.dataDir;

  // Read before the call, so the seed taken from the wall clock cannot be smaller. Five seconds
  // leave room for a slow machine.
  long long before = static_cast<long long>(std::time(nullptr));
  RunConfig window = engine::sdl::resolveDefaults(given, engine::sdl::RunMode::Window);
  EXPECT_FLOAT_EQ(window.contentWidth, 0);  // settled once the window is open
  EXPECT_FLOAT_EQ(window.pixelScale, 0);
  ASSERT_TRUE(window.seedSeconds.has_value());
  EXPECT_GE(*window.seedSeconds, before);
  EXPECT_LE(*window.seedSeconds, before + 5);

  // The height is left out on purpose. It still becomes 960, not 750 in proportion to the width of
  // 500, so each missing value is filled in by itself.
  given.contentWidth = 500, given.pixelScale = 3, given.seedSeconds = 7, given.dataDir = home.file("mine");
  RunConfig kept = engine::sdl::resolveDefaults(given, engine::sdl::RunMode::Headless);
  EXPECT_FLOAT_EQ(kept.contentWidth, 500);
  EXPECT_FLOAT_EQ(kept.contentHeight, 960);
  EXPECT_FLOAT_EQ(kept.pixelScale, 3);
  EXPECT_EQ(kept.seedSeconds, 7);
  EXPECT_TRUE(std::filesystem::is_directory(home.file("mine")));
}

/// Window runs use SDL's dummy video and audio drivers: a real event loop with nothing on screen.
class WindowTest : public ::testing::Test {
 protected:
  // SDL reads the driver names when it starts its subsystems, so they must be set before a run
  // begins; the constructor comes before every test body.
  WindowTest() {
    sdl_tests::setEnv("SDL_VIDEODRIVER", "dummy");
    sdl_tests::setEnv("SDL_AUDIODRIVER", "dummy");
    run.dataDir = dir.file("data");
    run.assetsDir = assets.path();
    run.contentWidth = 640, run.contentHeight = 960, run.pixelScale = 0.5f;  // a 320 x 480 window
  }
  // SDL copies the event into its queue, so the address of a parameter is enough. The queue may be
  // filled from any thread, which the minimising test relies on.
  static void push(SDL_Event e) { SDL_PushEvent(&e); }
  // Builds a left-button event in window pixels. A motion claims the left button is held even when
  // no press is under way, so a runner that trusted that field alone would report touches that the
  // tests do not expect.
  static SDL_Event mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x, e.motion.y = y, e.motion.which = which, e.motion.state = SDL_BUTTON_LMASK;
    } else {
      e.button.x = x, e.button.y = y, e.button.which = which, e.button.button = SDL_BUTTON_LEFT;
    }
    return e;
  }
  static SDL_Event window(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    return e;
  }
  static SDL_Event quit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    return e;
  }

  testing_support::TempDir dir;
  sdl_tests::TestAssets assets;
  RunConfig run;
};

TEST_F(WindowTest, TheMouseBecomesTouchesInContentUnitsAndQuittingEndsTheRun) {
  Seen seen;
  // Blocks until the quit event at the end of the queue has been handled.
  int code = engine::sdl::runWindow(
      run, tinyGame(seen, [] {
        push(mouse(SDL_MOUSEBUTTONDOWN, 100, 200, SDL_TOUCH_MOUSEID));  // made from a finger: ignored
        push(mouse(SDL_MOUSEBUTTONDOWN, 160, 240));
        push(mouse(SDL_MOUSEMOTION, 200, 250));
        push(mouse(SDL_MOUSEBUTTONUP, 300, 470));
        push(mouse(SDL_MOUSEMOTION, 10, 10));  // no button held: nothing
        push(quit());
      }));
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(seen.audioOpenAtStart);
  EXPECT_FLOAT_EQ(seen.w, 640);
  EXPECT_FLOAT_EQ(seen.pixelScale, 0.5f);
  struct Expected {
    engine::TouchEvent::Phase phase;
    float x, y;
  };
  // Window pixels divided by the scale of 0.5: (160, 240) becomes (320, 480), (200, 250) becomes
  // (400, 500) and (300, 470) becomes (600, 940).
  const Expected expected[] = {{engine::TouchEvent::Phase::Began, 320, 480},
                               {engine::TouchEvent::Phase::Moved, 400, 500},
                               {engine::TouchEvent::Phase::Ended, 600, 940}};
  // Must stop the test on a mismatch, since the loop below uses the same index for both lists.
  ASSERT_EQ(seen.touches.size(), std::size(expected));
  for (std::size_t i = 0; i < seen.touches.size(); ++i) {
    EXPECT_EQ(seen.touches[i].phase, expected[i].phase);
    EXPECT_FLOAT_EQ(seen.touches[i].x, expected[i].x);
    EXPECT_FLOAT_EQ(seen.touches[i].y, expected[i].y);
  }
  ASSERT_EQ(seen.appEvents.size(), 2u);
  EXPECT_EQ(seen.appEvents[0].first, AppEvent::Started);
  EXPECT_EQ(seen.appEvents[1].first, AppEvent::Exiting);
  // The clock starts at the wall-clock second.
  double nowMs = static_cast<double>(std::time(nullptr)) * 1000;
  // Now is read after the run, while the clock began at a whole second before it; the five seconds
  // cover both the rounding and the length of the run.
  EXPECT_NEAR(seen.appEvents[0].second, nowMs, 5000);
}

TEST_F(WindowTest, LosingFocusCancelsATouchAndMinimisingFreezesTheClock) {
  Seen seen;
  // The window is "restored" from another thread after the run has sat minimised for a while.
  std::thread restorer;
  int code = engine::sdl::runWindow(run, tinyGame(seen, [&] {
                                      push(mouse(SDL_MOUSEBUTTONDOWN, 160, 240));
                                      push(window(SDL_WINDOWEVENT_FOCUS_LOST));
                                      push(mouse(SDL_MOUSEBUTTONUP, 300, 470));  // already cancelled: nothing more
                                      push(window(SDL_WINDOWEVENT_MINIMIZED));
                                      // The main thread is busy inside runWindow, so waking the
                                      // window and quitting have to come from another one.
                                      restorer = std::thread([] {
                                        std::this_thread::sleep_for(std::chrono::milliseconds(450));
                                        push(window(SDL_WINDOWEVENT_RESTORED));
                                        std::this_thread::sleep_for(std::chrono::milliseconds(30));
                                        push(quit());
                                      });
                                    }));
  // A thread that is still joinable when destroyed ends the program, so it is joined before any
  // check can leave the test. Its last act is the push that ends the run, so the wait is short.
  restorer.join();
  EXPECT_EQ(code, 0);
  ASSERT_EQ(seen.touches.size(), 2u);
  EXPECT_EQ(seen.touches[1].phase, engine::TouchEvent::Phase::Cancelled);
  EXPECT_FLOAT_EQ(seen.touches[1].x, 320);  // where the finger was, not where the button came up
  ASSERT_EQ(seen.appEvents.size(), 5u);
  EXPECT_EQ(seen.appEvents[1].first, AppEvent::FocusLost);
  EXPECT_EQ(seen.appEvents[2].first, AppEvent::Suspended);
  EXPECT_EQ(seen.appEvents[3].first, AppEvent::Resumed);
  EXPECT_EQ(seen.appEvents[4].first, AppEvent::Exiting);
  // Almost half a second of real time passed minimised; none of it reached the clock, not even
  // as one capped step on waking up.
  double suspended = seen.appEvents[2].second, resumed = seen.appEvents[3].second;
  // Exact equality, since the clock must stand still and not merely run slowly.
  EXPECT_DOUBLE_EQ(resumed, suspended);
  // About 30 ms of sleep lie between the restore and the quit, so a clock that had taken in the
  // 450 ms would land far above this bound.
  EXPECT_LT(seen.appEvents[4].second - resumed, 95);
}

TEST_F(WindowTest, TheWindowOpensAsItWasLeftAndRemembersItBesideTheRecords) {
  // An output stream does not create folders, so without this the window file would silently not
  // be written.
  std::filesystem::create_directories(run.dataDir);
  std::ofstream(dir.file("data/window.json")) << R"({"width":400,"height":600,"x":10,"y":20,"fullscreen":false})";
  // Clears the fixture's scale, leaving the window's size to the saved file.
  run.pixelScale = 0;
  Seen seen;
  EXPECT_EQ(engine::sdl::runWindow(run, tinyGame(seen, [] { push(quit()); })), 0);
  // The saved 400 x 600 window gives 400 / 640 = 0.625, and 600 / 960 is the same, so the content
  // fills it without margins.
  EXPECT_FLOAT_EQ(seen.pixelScale, 400.0f / 640.0f);
  EXPECT_FLOAT_EQ(seen.w, 640);
  EXPECT_FLOAT_EQ(seen.h, 960);
  std::ifstream in(dir.file("data/window.json"));
  auto saved = nlohmann::json::parse(in, nullptr, false);
  EXPECT_EQ(saved["width"], 400);
  EXPECT_EQ(saved["height"], 600);
  EXPECT_EQ(saved["fullscreen"], false);
}

TEST_F(WindowTest, AnUnreadableWindowFileIsSaidOnceAndTheWindowOpensAsUsual) {
  std::filesystem::create_directories(run.dataDir);
  // JSON cut off in the middle, which cannot be parsed.
  std::ofstream(dir.file("data/window.json")) << "{\"width\": 4";
  run.pixelScale = 0;
  Seen seen;
  Capture capture(std::cerr);
  EXPECT_EQ(engine::sdl::runWindow(run, tinyGame(seen, [] { push(quit()); })), 0);
  // Said once, in one line (the test's assets have no icon, which is said apart).
  std::string err = capture.text();
  std::size_t at = err.find("window.json could not be read");
  ASSERT_NE(at, std::string::npos) << err;
  // The name is 11 characters long, so a search from 12 past its start finds a second mention, not
  // the first again.
  EXPECT_EQ(err.find("window.json", at + 12), std::string::npos) << err;
  // The prefix must start right after the previous line break, so prefix and message share a line.
  // With no break before it, rfind gives npos, and npos + 1 wraps to 0, the start of the text.
  EXPECT_EQ(err.rfind("dolve: warning: ", at), err.rfind('\n', at) + 1) << err;
  EXPECT_GT(seen.pixelScale, 0.5f);
  std::ifstream in(dir.file("data/window.json"));
  // With exceptions turned off, bad JSON yields a discarded value, which is not an object, so a
  // file left broken fails here.
  EXPECT_TRUE(nlohmann::json::parse(in, nullptr, false).is_object()) << "written afresh at the end";
}

TEST_F(WindowTest, AScaleTooLargeForTheScreenIsFittedIntoIt) {
  // SDL is started just to ask for the display's usable area, and shut down again so that the run
  // below does its own start.
  SDL_Init(SDL_INIT_VIDEO);
  SDL_Rect usable{};
  ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
  SDL_Quit();
  run.pixelScale = 8;
  Seen seen;
  EXPECT_EQ(engine::sdl::runWindow(run, tinyGame(seen, [] { push(quit()); })), 0);
  // The smaller ratio lets both sides fit: a usable area of 1024 x 768 would give min(1.6, 0.8) =
  // 0.8, where the scale of 8 asks for 5120 x 7680 pixels.
  float fit = std::min(usable.w / 640.0f, usable.h / 960.0f);
  EXPECT_NEAR(seen.pixelScale, fit, 0.01f);
}

TEST_F(WindowTest, TimersFireOnTimeWhileTheLoopSleeps) {
  // Nothing moves, so the loop sleeps in SDL's event wait; the timer still fires at its time.
  Seen seen;
  double fired = -1, start = -1;
  auto game = [&](engine::Engine& e) {
    // The function made here is gone after this line, but its handlers refer to seen and the
    // engine, not to it, so they stay valid.
    tinyGame(seen)(e);
    start = e.now();
    e.clock().after(300, e.tie(), [&] {
      fired = e.now();
      // The timer itself ends the run, so a timer that did not fire would leave the test hanging
      // rather than failing.
      push(quit());
    });
  };
  EXPECT_EQ(engine::sdl::runWindow(run, game), 0);
  // Exactly 300: during the callback the clock shows the time the timer was due, not the later
  // moment at which the loop woke.
  EXPECT_DOUBLE_EQ(fired - start, 300);
}

TEST_F(WindowTest, KeysReachTheGameOncePerPressAndCtrlQQuits) {
  auto key = [](SDL_Keycode code, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = code, e.key.keysym.mod = mod, e.key.repeat = repeat, e.key.state = SDL_PRESSED;
    return e;
  };
  Seen seen;
  std::vector<std::string> keys;
  auto game = [&](engine::Engine& e) {
    tinyGame(seen)(e);
    e.keys().add(e.stage().sceneLayer(), [&keys](const engine::KeyEvent& k) {
      keys.push_back((k.ctrl ? "ctrl+" : "") + engine::keyName(k.key));
      return true;
    });
    push(key(SDLK_ESCAPE));
    push(key(SDLK_ESCAPE, KMOD_NONE, 1));  // the key held down: not a second press
    push(key(SDLK_AC_BACK));
    push(key(SDLK_p, KMOD_LCTRL));
    push(key(SDLK_F13));  // unknown to the game
    // No quit event is pushed in this test, so the run returns because of this key. The right Ctrl
    // is used here and the left one above, so both must count.
    push(key(SDLK_q, KMOD_RCTRL));
  };
  EXPECT_EQ(engine::sdl::runWindow(run, game), 0);
  // The back key arrives as a second escape. The repeat, the unknown key and Ctrl+Q leave no
  // entry.
  EXPECT_EQ(keys, (std::vector<std::string>{"escape", "escape", "ctrl+p"}));
  ASSERT_EQ(seen.appEvents.size(), 2u);
  EXPECT_EQ(seen.appEvents[1].first, AppEvent::Exiting);
}

TEST_F(WindowTest, AClickInTheWindowsMarginReachesNothing) {
  Seen seen;
  int code = engine::sdl::runWindow(run, tinyGame(seen, [] {
                                      // Twice as wide as the content: margins of 160 pixels left and right.
                                      SDL_Window* window = nullptr;
                                      // The game is given no SDL window, so it is looked up by
                                      // number. SDL counts window numbers up from 1 and returns
                                      // null for unused ones; the limit keeps the search finite.
                                      for (Uint32 id = 1; !window && id < 1000; ++id) window = SDL_GetWindowFromID(id);
                                      ASSERT_NE(window, nullptr);
                                      // Content of 320 x 480 pixels at scale 0.5 is centred in 640
                                      // x 480, leaving (640 - 320) / 2 = 160 on each side.
                                      SDL_SetWindowSize(window, 640, 480);
                                      // A press in the margin starts no touch, so the move and
                                      // release that follow it must give nothing either, although
                                      // they are over the content.
                                      push(mouse(SDL_MOUSEBUTTONDOWN, 10, 240));  // in the left margin
                                      push(mouse(SDL_MOUSEMOTION, 320, 240));
                                      push(mouse(SDL_MOUSEBUTTONUP, 320, 240));
                                      push(mouse(SDL_MOUSEBUTTONDOWN, 320, 240));  // on the content
                                      push(mouse(SDL_MOUSEMOTION, 630, 240));      // out into the right margin
                                      push(mouse(SDL_MOUSEBUTTONUP, 630, 240));
                                      push(quit());
                                    }));
  EXPECT_EQ(code, 0);
  ASSERT_EQ(seen.touches.size(), 3u);
  EXPECT_EQ(seen.touches[0].phase, engine::TouchEvent::Phase::Began);
  // The margin comes off before scaling: (320 - 160) / 0.5 = 320. The move to 630 would give (630
  // - 160) / 0.5 = 940, which is held to 640.
  EXPECT_FLOAT_EQ(seen.touches[0].x, 320);
  EXPECT_FLOAT_EQ(seen.touches[0].y, 480);
  EXPECT_FLOAT_EQ(seen.touches[1].x, 640);  // held at the content's right edge
  EXPECT_FLOAT_EQ(seen.touches[2].x, 640);
}

// Stands outside the WindowTest fixture, whose constructor would choose the dummy driver and so
// provide a display.
TEST(WindowlessTest, WithoutADisplayTheWindowRunSaysSoInOneLineAndFails) {
  sdl_tests::setEnv("SDL_VIDEODRIVER", "no-such-display");
  testing_support::TempDir dir;
  RunConfig run;
  run.dataDir = dir.file("data");
  Seen seen;
  Capture capture(std::cerr);
  EXPECT_EQ(engine::sdl::runWindow(run, tinyGame(seen)), 1);
  std::string err = capture.text();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  // Matching at position 0 makes this the start of the output, and the single line break counted
  // above leaves no room for a second message.
  EXPECT_EQ(err.rfind("dolve: cannot open a window (no display found", 0), 0u) << err;
  EXPECT_NE(err.find("--headless"), std::string::npos);
  // The run fails before the game is started, so not even Started or Exiting is heard.
  EXPECT_TRUE(seen.appEvents.empty());
}

}  // namespace
