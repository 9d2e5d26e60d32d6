// Speed goals of the game, measured with Google Benchmark. Run with `make bench`; never part
// of `make test` (a shared machine's timings are no pass or fail). Each benchmark's label says
// its goal; where the goal is a ratio, both sides run in the same process, one after the other.

#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/sdl/offscreen.h"
#include "engine/sdl/run.h"
#include "scenes/launch.h"
#include "scenes/verify.h"
#include "tests/support/board_fixture.h"
#include "tests/support/game_harness.h"
#include "tests/support/game_screen_fixture.h"

extern char** environ;

namespace {

using testing_support::GameHarness;
using testing_support::HarnessOptions;

constexpr double frameMs = 1000.0 / 60.0;

std::unique_ptr<GameHarness> startScreen(const std::string& scene) {
  HarnessOptions o;
  o.firstScene = scene;
  auto game = std::make_unique<GameHarness>(o);
  game->start();
  game->wait(600);  // popped in, in play
  return game;
}

/// The centre of a board cell while the board rests (the game screen's layout).
std::pair<float, float> cell(const GameHarness& game, int col, int row) {
  float spacing = game.globals.spacing;
  float x0 = (game.globals.w - 5 * spacing) / 2, y0 = (game.globals.h - 6 * spacing) / 2 - 20;
  return {x0 + static_cast<float>(col) * spacing, y0 + static_cast<float>(row) * spacing};
}

/// Two floating labels rising and fading, as a scoring move leaves them.
void floatLabels(engine::Engine& e) {
  engine::Scene* scene = e.scenes().current();
  if (!scene) return;
  for (float x : {45.0f, 595.0f}) {
    engine::Text& t = scene->view().addText("+12", {"Oswald-Light", 48, 0, engine::TextStyle::Align::Center});
    t.setPosition(x, 140);
    e.tweens().to(t, engine::TweenDef().toY(100).over(500).ease(engine::Easing::OutExpo));
    e.tweens().to(
        t,
        engine::TweenDef().toAlpha(0).over(1000).ease(engine::Easing::OutExpo).then([r = engine::Ref<engine::Text>(t)] {
          if (r) r->removeSelf();
        }));
  }
}

void speedFrame(benchmark::State& state) {
  auto game = startScreen("dolve-speed");
  long frames = 0;
  for (auto _ : state) {
    if (frames % 60 == 0) floatLabels(*game->engine);
    game->frame();
    if (++frames >= 800) {
      // The blocks would vanish soon and end the round: a fresh one.
      state.PauseTiming();
      game = startScreen("dolve-speed");
      frames = 0;
      state.ResumeTiming();
    }
  }
  state.SetLabel("goal: under 167 us (1 % of a 16.7 ms frame)");
}
BENCHMARK(speedFrame)->Unit(benchmark::kMicrosecond);

/// Plays one round by taps, a tap every 700 ms, until it ends: in moves mode on a board drawn
/// with a red triple in the corner before each tap (a clear a move), in timed mode on whatever
/// the board holds, its cells in turn.
double playRound(benchmark::State& state, const std::string& scene) {
  state.PauseTiming();
  auto game = startScreen(scene);
  state.ResumeTiming();
  double start = game->engine->now();
  bool clearEveryTap = scene == "dolve";
  for (int i = 0; game->engine->scenes().currentName() == scene && i < 10000; ++i) {
    auto* screen = static_cast<dolve::GameScreen*>(game->engine->scenes().current());
    if (clearEveryTap) testing_support::setBoard(*screen, testing_support::tripleBoard);
    auto [x, y] = clearEveryTap ? cell(*game, 0, 0) : cell(*game, i % 6, (i / 6) % 7);
    game->tap(x, y);
    game->wait(700);
  }
  double covered = game->engine->now() - start;
  state.PauseTiming();
  game.reset();
  state.ResumeTiming();
  return covered;
}

/// A whole round of a mode: the goal is a thousandth of the virtual time it covers.
void wholeRound(benchmark::State& state, const char* scene) {
  double covered = 0;
  for (auto _ : state) covered = playRound(state, scene);
  state.counters["goal_ms"] = covered / 1000;  // a thousandth of the virtual ms it covered
  state.SetLabel("goal: under goal_ms (1/1000 of the virtual time played); start-up excluded");
}
BENCHMARK_CAPTURE(wholeRound, timed, "dolve-timed")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(wholeRound, moves, "dolve")->Unit(benchmark::kMillisecond);

void roundStartUp(benchmark::State& state) {
  for (auto _ : state) {
    HarnessOptions o;
    o.firstScene = "dolve-timed";
    GameHarness game(o);
    game.start();
    game.wait(600);
  }
  state.SetLabel("start-up of the rounds above, reported apart");
}
BENCHMARK(roundStartUp)->Unit(benchmark::kMillisecond);

/// The game on the SDL backend without devices, its board in play, drawn by the software renderer.
void drawBoard(benchmark::State& state) {
  float scale = static_cast<float>(state.range(0));
  SDL_Init(0);
  IMG_Init(IMG_INIT_PNG);
  {
    testing_support::TempDir dir;
    engine::sdl::SdlBackend backend(DOLVE_ASSETS_PATH, false);
    engine::EngineConfig config;
    config.pixelScale = scale;
    config.dataDir = dir.path();
    engine::Engine engine(config, backend);
    std::ostringstream warnings;
    dolve::Game game(engine, warnings, "dolve");
    engine.settle();
    engine.advance(600);
    engine::Viewport view;
    view.scale = scale;
    engine::sdl::Offscreen target(backend, {static_cast<int>(640 * scale), static_cast<int>(960 * scale)});
    target.draw(engine, view);  // the textures are made once
    for (auto _ : state) target.draw(engine, view);
    engine.scenes().destroyAll();
  }
  IMG_Quit();
  SDL_Quit();
  state.SetLabel(scale == 1 ? "one board frame at 1x (software renderer)"
                            : "one board frame at 2x (software renderer)");
}
BENCHMARK(drawBoard)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

/// Runs a program to its end (its standard output dropped when quiet); returns its exit status.
int spawn(const std::vector<std::string>& args, bool quiet = false) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// A 60 s timed round played by a simple player (a tap on the largest group every 700 ms, a
/// single when there is none), as the record its end leaves.
std::string timedRoundRecord() {
  HarnessOptions o;
  o.firstScene = "dolve-timed";
  o.startMs = 1'766'000'000'000;  // a wall-clock start, as a window's
  GameHarness game(o);
  game.start();
  game.wait(600);
  for (int i = 0; i < 200 && game.globals.roundRecord.empty(); ++i) {
    auto* screen = static_cast<dolve::GameScreen*>(game.engine->scenes().current());
    dolve::Grid grid = screen->board().grid();
    std::vector<dolve::Cell> best;
    for (int row = 0; row < grid.rows(); ++row)
      for (int col = 0; col < grid.cols(); ++col)
        if (auto group = dolve::groupAt(grid, {col, row}); group.size() > best.size()) best = group;
    auto [x, y] = cell(game, best.empty() ? 0 : best[0].col, best.empty() ? 0 : best[0].row);
    game.tap(x, y);
    game.wait(700);
  }
  for (int i = 0; i < 20 && game.globals.roundRecord.empty(); ++i) game.wait(1000);
  return game.globals.roundRecord;
}

/// Checking a timed round's record: the round played again from its 60 s of inputs, in the
/// process, on the backend the command line uses. Items a second: verifications a second on
/// one core.
void verifyTimedRound(benchmark::State& state) {
  std::string record = timedRoundRecord();
  SDL_Init(0);
  {
    engine::sdl::SdlBackend backend(DOLVE_ASSETS_PATH, false);
    dolve::Verdict first = dolve::verifyRecord(record, backend);
    if (!first.accepted) state.SkipWithError(("the round's record was refused: " + first.error).c_str());
    for (auto _ : state) benchmark::DoNotOptimize(dolve::verifyRecord(record, backend).accepted);
    state.counters["record_chars"] = static_cast<double>(record.size());
    state.counters["inputs"] = first.record ? static_cast<double>(first.record->inputs.size()) : 0;
  }
  SDL_Quit();
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("goal: under 5 ms of CPU for a 60 s timed round");
}
BENCHMARK(verifyTimedRound)->Unit(benchmark::kMillisecond);

/// The same check as a cloud function runs it: a whole `dolve --verify FILE` process per
/// record, its start-up included; the CPU the processes used, per record.
void verifyProcess(benchmark::State& state) {
  testing_support::TempDir dir;
  std::ofstream(dir.file("record.txt")) << timedRoundRecord() << "\n";
  std::vector<std::string> args = {DOLVE_BINARY_PATH, "--verify", dir.file("record.txt")};
  auto childCpuMs = [] {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return (static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
            static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0);
  };
  double before = childCpuMs();
  for (auto _ : state)
    if (spawn(args, true) != 0) state.SkipWithError("the record was refused");
  state.counters["cpu_ms_per_record"] = (childCpuMs() - before) / static_cast<double>(state.iterations());
  state.SetLabel("a whole process per record (start-up, fonts, replay), as a cloud function spawns it");
}
BENCHMARK(verifyProcess)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
