// The headless runner: a script drives the game on a virtual clock; screenshots are drawn by a
// software renderer in memory, so it runs with no display and no sound card.

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "engine/script.h"
#include "engine/sdl/offscreen.h"
#include "engine/sdl/run.h"

namespace engine::sdl {

struct HeadlessSession::Parts {
  SdlBackend backend;
  std::unique_ptr<SqliteProfile> profile;
  std::unique_ptr<online::OnlineProfile> online;
  Engine engine;
  Viewport view;
  PixelSize pixels;
  // Made at the first screenshot: most scripts only dump.
  std::unique_ptr<Offscreen> offscreen;
  ScriptRunner runner;

  Parts(const RunConfig& c, std::ostream& out)
      : backend(c.assetsDir, false),
        profile(openProfile(c)),
        online(openOnline(c, *profile)),
        engine(engineConfig(c, {c.contentWidth, c.contentHeight}, c.pixelScale), backend),
        pixels{std::max(1, static_cast<int>(std::lround(c.contentWidth * c.pixelScale))),
               std::max(1, static_cast<int>(std::lround(c.contentHeight * c.pixelScale)))},
        runner(
            engine,
            [this](const std::string& path) -> std::string {
              if (!offscreen) offscreen = std::make_unique<Offscreen>(backend, pixels);
              // A scene that keeps its size until the next one is fitted into the new screen.
              Size laidOut{engine.w(), engine.h()};
              return offscreen->save(engine, laidOut == view.content ? view : fitContent(laidOut, pixels), path);
            },
            out) {
    view.scale = c.pixelScale;
    view.content = {c.contentWidth, c.contentHeight};
    runner.setResizer([this, scale = c.pixelScale](Size content) {
      view.scale = scale, view.content = content;
      pixels = {std::max(1, static_cast<int>(std::lround(content.width * scale))),
                std::max(1, static_cast<int>(std::lround(content.height * scale)))};
      offscreen.reset();
      engine.resize(content);
      return std::string();
    });
  }
};

HeadlessSession::HeadlessSession(const RunConfig& c, const std::function<void(Engine&)>& startGame, std::ostream& out)
    : parts_(std::make_unique<Parts>(c, out)) {
  connectServices(parts_->engine, parts_->online ? static_cast<ServicesBackend&>(*parts_->online) : *parts_->profile,
                  c);
  // A scripted run on a server starts as a player who has been online: with its account and
  // tickets in hand, so that a round it opens at once ranks. A server that does not answer
  // within the usual limit is none.
  if (parts_->online && c.servicesOnline) parts_->online->settle(static_cast<double>(online::OnlineProfile::timeoutMs));
  if (startGame) startGame(parts_->engine);
  parts_->engine.settle();
  parts_->engine.appEvent(AppEvent::Started);
}

HeadlessSession::~HeadlessSession() = default;

Engine& HeadlessSession::engine() { return parts_->engine; }
ScriptRunner& HeadlessSession::runner() { return parts_->runner; }

namespace {

int runScript(const RunConfig& c, std::istream& in, const std::string& source,
              std::function<void(Engine&)>& startGame) {
  HeadlessSession session(c, startGame, std::cout);
  int code = session.runner().runAll(in, source, std::cerr);
  // The end of a script is the player closing the app; a failed one just stops.
  if (code == 0) session.engine().appEvent(AppEvent::Exiting);
  return code;
}

}  // namespace

int runHeadless(const RunConfig& given, std::function<void(Engine&)> startGame) {
  RunConfig c = resolveDefaults(given, RunMode::Headless);
  std::ifstream file;
  std::istream* in = &std::cin;
  std::string source = "standard input";
  if (c.scriptPath.empty()) {
    std::cerr << "dolve: a headless run needs a script (a file, or - for standard input)\n";
    return 2;
  }
  if (c.scriptPath != "-") {
    std::error_code ec;
    if (std::filesystem::is_directory(c.scriptPath, ec)) {
      std::cerr << "dolve: the script " << c.scriptPath << " is a folder, not a file\n";
      return 2;
    }
    file.open(c.scriptPath, std::ios::binary);
    if (!file) {
      std::cerr << "dolve: cannot read the script " << c.scriptPath << "\n";
      return 2;
    }
    in = &file, source = c.scriptPath;
  }

  // One game per documents folder; a second copy plays nothing it could not save.
  std::string taken;
  std::unique_ptr<FolderLock> lock = claimDataFolder(c, taken);
  if (!lock) {
    std::cerr << "dolve: " << taken << "\n";
    return 1;
  }

  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  // No subsystem at all: the software renderer, SDL_ttf and SDL_image need none.
  if (SDL_Init(0) != 0) {
    std::cerr << "dolve: cannot start SDL (" << SDL_GetError() << ")\n";
    return 1;
  }
  IMG_Init(IMG_INIT_PNG);
  int code = runScript(c, *in, source, startGame);
  IMG_Quit();
  SDL_Quit();
  return code;
}

}  // namespace engine::sdl
