#pragma once
/// Running the game on SDL: in a window, or headless from a script. The command line fills a
/// RunConfig; whatever it leaves unset takes the defaults below.

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "engine/engine.h"
#include "engine/local/sqlite_profile.h"
#include "engine/online_profile.h"
#include "engine/script.h"

namespace engine::sdl {

/// How a run is set up. Zero sizes and empty paths mean "the default".
struct RunConfig {
  Platform platform = Platform::Other;
  /// The visible content area, content units; 0: headless 640x960, a window its opening shape.
  float contentWidth = 0, contentHeight = 0;
  /// Device pixels per content unit; 0: headless 1, a window fits its size.
  float pixelScale = 0;
  /// The clock's start in seconds; unset: headless 0, a window the wall-clock time.
  std::optional<long long> seedSeconds;
  /// The documents folder; empty: the user's data folder for the game (created).
  std::string dataDir;
  /// The folder of pictures, sounds and fonts; empty: "assets" beside the executable.
  std::string assetsDir;
  /// Headless only: the script to run, or "-" for standard input.
  std::string scriptPath;
  /// Whether the game services start online.
  bool servicesOnline = true;
  /// Whether a keyboard is at hand (false plays as a phone's page does, by touch alone).
  bool keyboard = true;
  /// The game's server (its Parse address); empty: the local profile only.
  std::string servicesUrl;
};

/// Which runner the defaults are for.
enum class RunMode { Window, Headless };

/// Fills in the defaults of a mode: paths and seed always, and headless also size and scale
/// (a window's size and scale are settled once it is open).
RunConfig resolveDefaults(RunConfig config, RunMode mode);

/// The engine's set-up for a run whose content size and pixel scale are settled.
EngineConfig engineConfig(const RunConfig& config, Size content, float pixelScale);

/// Takes the run's documents folder for this process (see FolderLock). When another copy holds
/// it, or its lock cannot be taken, returns null and fills message with the one line to tell
/// the player, with the reason; running says which of the two it was.
std::unique_ptr<FolderLock> claimDataFolder(const RunConfig& config, std::string& message, bool* running = nullptr);

/// The local game-services profile in the run's documents folder, for the account's user.
std::unique_ptr<SqliteProfile> openProfile(const RunConfig& config);
/// The online backend on the server of --services-url over the local profile; null without one.
std::unique_ptr<online::OnlineProfile> openOnline(const RunConfig& config, SqliteProfile& local);
/// Puts the engine's game services on a profile, online or not as the run asks.
void connectServices(Engine& engine, ServicesBackend& profile, const RunConfig& config);

/// Opens a resizable window and runs until it is closed. startGame builds the game on the
/// engine. Returns 0, or 1 (with one line on standard error) when no window can be opened.
int runWindow(const RunConfig& config, std::function<void(Engine&)> startGame);

/// A headless run as runHeadless sets it up (the SDL backend, the services profile, the engine,
/// the game started by startGame, a script runner whose screenshots are drawn in memory), for a
/// program that drives it line by line, such as the soak. config must hold the headless
/// defaults (resolveDefaults); SDL must be initialised. "dump -" writes to out.
class HeadlessSession {
 public:
  HeadlessSession(const RunConfig& config, const std::function<void(Engine&)>& startGame, std::ostream& out);
  ~HeadlessSession();
  Engine& engine();
  ScriptRunner& runner();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

/// Runs fn on the backend of a headless run (texts measured with the game's fonts from
/// assetsDir, empty for the default; no devices) and returns what it returns, or 1 (said on
/// standard error) when SDL cannot start.
int withHeadlessBackend(const std::string& assetsDir, const std::function<int(Backend&)>& fn);

/// Runs the script with no window and no audio device on a virtual clock; screenshots are
/// drawn in memory. "dump -" lines go to standard output. Returns 0, or 2 for a bad line or an
/// unreadable script.
int runHeadless(const RunConfig& config, std::function<void(Engine&)> startGame);

}  // namespace engine::sdl
