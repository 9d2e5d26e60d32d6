/*
 * Settles what a run's configuration leaves open and builds the parts a run stands on: the folder
 * lock, the local and online profiles, the engine's set-up and a backend without devices.
 * resolveDefaults has to come first, because the lock, the profiles and engineConfig take
 * config.dataDir as it stands and do not look for a default themselves. The local profile from
 * openProfile is then passed to openOnline, which builds the online one over it. connectServices
 * points the engine at whichever backend the caller hands it, and ownership stays with the caller.
 */
#include "engine/sdl/run.h"

#include <SDL.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>

#include "engine/online/http.h"
#include "engine/online/sqlite_store.h"
#include "engine/sdl/layout.h"
#include "engine/sdl/sdl_backend.h"

namespace engine::sdl {

namespace {

std::string userDataDir() {
  // An empty organisation keeps it short: ~/.local/share/dolve on Linux.
  if (char* p = SDL_GetPrefPath("", "dolve")) {
    // SDL allocates this string for the caller, so it is copied before it is freed.
    std::string dir = p;
    SDL_free(p);
    // SDL ends the path with a separator; dropping it lets callers append "/name" without doubling
    // it.
    if (!dir.empty() && dir.back() == '/') dir.pop_back();
    return dir;
  }
  std::cerr << "dolve: no user data folder (" << SDL_GetError() << "); keeping records in ./dolve-data\n";
  return "dolve-data";
}

std::string executableDir() {
  std::string dir;
  // When SDL cannot tell, the result stays empty and defaultAssetsDir then looks relative to the
  // working directory.
  if (char* p = SDL_GetBasePath()) {
    dir = p;
    SDL_free(p);
  }
  return dir;
}

/// "assets" beside the binary (a build tree), else where `make install` put them relative to
/// the binary, so an installed tree runs from anywhere and can be moved as a whole.
std::string defaultAssetsDir() {
  std::filesystem::path dir = executableDir();
  std::error_code ec;
  std::filesystem::path beside = dir / "assets";
  // With the error code, a path that cannot be examined counts as no folder instead of throwing.
  if (std::filesystem::is_directory(beside, ec)) return beside.string();
  // The ".." parts are folded as text: "/opt/bin/" joined with "../share" gives "/opt/share".
  std::filesystem::path installed = (dir / DOLVE_ASSETS_FROM_BIN).lexically_normal();
  if (std::filesystem::is_directory(installed, ec)) return installed.string();
  return beside.string();
}

// The name the local profile shows on its leaderboards.
std::string accountName() {
  // A variable that is set but empty is passed over, so an empty USER still lets LOGNAME answer.
  for (const char* var : {"USER", "LOGNAME"})
    if (const char* v = std::getenv(var); v && *v) return v;
  return "Player";
}

}  // namespace

std::unique_ptr<FolderLock> claimDataFolder(const RunConfig& config, std::string& message, bool* running) {
  auto lock = std::make_unique<FolderLock>(config.dataDir);
  // Written on every outcome, so the caller's flag is false both for a lock that was won and for a
  // folder that cannot be locked.
  if (running) *running = lock->status() == FolderLock::Status::Taken;
  switch (lock->status()) {
    case FolderLock::Status::Held:
      return lock;
    case FolderLock::Status::Taken:
      message = "Dolve is already running on " + config.dataDir +
                (lock->detail().empty() ? std::string() : " (process " + lock->detail() + ")") +
                "; this copy closes so that neither undoes the other's progress";
      break;
    case FolderLock::Status::Unusable:
      // Without the lock another copy could be writing there unseen.
      message = "Dolve cannot lock its folder " + config.dataDir + " (" + lock->detail() +
                "); this copy closes so that no other copy's progress is undone";
      break;
  }
  return nullptr;
}

std::unique_ptr<SqliteProfile> openProfile(const RunConfig& config) {
  return std::make_unique<SqliteProfile>(config.dataDir, accountName(), std::cerr);
}

std::unique_ptr<online::OnlineProfile> openOnline(const RunConfig& config, SqliteProfile& local) {
  if (config.servicesUrl.empty()) return nullptr;
  return std::make_unique<online::OnlineProfile>(
      config.servicesUrl, local, std::make_unique<online::HttpClient>(),
      std::make_unique<online::SqliteOnlineStore>(config.dataDir, config.servicesUrl, std::cerr), std::cerr);
}

void connectServices(Engine& engine, ServicesBackend& profile, const RunConfig& config) {
  engine.services().setBackend(&profile);
  engine.services().setOnline(config.servicesOnline);
}

RunConfig resolveDefaults(RunConfig c, RunMode mode) {
  if (c.dataDir.empty()) c.dataDir = userDataDir();
  std::error_code ec;
  std::filesystem::create_directories(c.dataDir, ec);
  if (c.assetsDir.empty()) c.assetsDir = defaultAssetsDir();
  // A seed of 0 given by the caller is kept, since the test is whether one was set, not its value.
  if (!c.seedSeconds) c.seedSeconds = mode == RunMode::Headless ? 0 : static_cast<long long>(std::time(nullptr));
  if (mode == RunMode::Headless) {
    if (c.contentWidth <= 0) c.contentWidth = designWidth;
    if (c.contentHeight <= 0) c.contentHeight = designHeight;
    if (c.pixelScale <= 0) c.pixelScale = 1;
  }
  return c;
}

EngineConfig engineConfig(const RunConfig& config, Size content, float pixelScale) {
  EngineConfig ec;
  ec.platform = config.platform;
  ec.contentWidth = content.width, ec.contentHeight = content.height;
  ec.pixelScale = pixelScale;
  // The clock counts in milliseconds: a seed of 12 starts it at 12000.
  ec.startMs = static_cast<double>(config.seedSeconds.value_or(0)) * 1000.0;
  ec.dataDir = config.dataDir;
  ec.keyboard = config.keyboard;
  return ec;
}

int withHeadlessBackend(const std::string& assetsDir, const std::function<int(Backend&)>& fn) {
  if (SDL_Init(0) != 0) {
    std::cerr << "dolve: cannot start SDL (" << SDL_GetError() << ")\n";
    return 1;
  }
  // The inner scope destroys the backend, with the fonts it holds, before SDL_Quit runs.
  int code;
  {
    SdlBackend backend(assetsDir.empty() ? defaultAssetsDir() : assetsDir, false);
    code = fn(backend);
  }
  SDL_Quit();
  return code;
}

}  // namespace engine::sdl
