#pragma once
/// The whole game on a fake backend and a virtual clock: start-up, every scene, and a player's
/// fingers. Tests drive it as a player would.

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/globals.h"
#include "app/records_file.h"
#include "app/startup.h"
#include "engine/engine.h"
#include "engine/local/sqlite_profile.h"
#include "scenes/launch.h"
#include "tests/support/fake_backend.h"
#include "tests/support/temp_dir.h"

namespace testing_support {

struct HarnessOptions {
  float w = 640, h = 960;
  float pixelScale = 1;
  engine::Platform platform = engine::Platform::Other;
  bool keyboard = true;  ///< a keyboard at hand (false: a phone's page)
  double startMs = 0;
  /// The moves game screen unless told; empty for the usual first scene of a launch; "blank"
  /// for an empty one.
  std::string firstScene = "dolve";
  std::string dataDir;                     ///< empty: a fresh temporary folder
  std::vector<std::string> withoutScenes;  ///< scenes of the game left unregistered
  bool servicesOnline = true;
  std::vector<dolve::ModeRules> modes = dolve::allModes();  ///< the modes the menu offers, in order
};

class GameHarness {
 public:
  explicit GameHarness(HarnessOptions options = {}) : options_(std::move(options)) {}
  /// A harness whose first scene shows nothing, for tests of the start-up alone.
  static HarnessOptions blank() {
    HarnessOptions o;
    o.firstScene = "blank";
    return o;
  }

  /// Writes records.json before start-up.
  void writeRecords(const std::string& text) { std::ofstream(recordsPath()) << text; }
  /// Starts the game as a launch does.
  void start() {
    engine::EngineConfig config;
    config.platform = options_.platform;
    config.keyboard = options_.keyboard;
    config.contentWidth = options_.w, config.contentHeight = options_.h;
    config.pixelScale = options_.pixelScale;
    config.startMs = options_.startMs;
    config.dataDir = dataDir();
    profile = std::make_unique<engine::SqliteProfile>(dataDir(), "tester", servicesWarnings);
    engine = std::make_unique<engine::Engine>(config, backend);
    engine->services().setBackend(profile.get());
    engine->services().setOnline(options_.servicesOnline);
    recordsFile = std::make_unique<dolve::RecordsFile>(engine->storage(), warnings);
    engine->scenes().add("blank", [](engine::Engine& e) { return std::make_unique<engine::Scene>(e); });
    dolve::assembleGame(*engine, globals, *recordsFile,
                        {.firstScene = options_.firstScene,
                         .withoutScenes = options_.withoutScenes,
                         .modes = options_.modes,
                         .saves = true});
    engine->settle();
    engine->appEvent(engine::AppEvent::Started);
  }

  const std::string& dataDir() const { return options_.dataDir.empty() ? temp.path() : options_.dataDir; }
  std::string recordsPath() const { return dataDir() + "/records.json"; }
  /// The records file as it is on disk now.
  nlohmann::json storedRecords() const {
    std::ifstream in(recordsPath());
    std::stringstream s;
    s << in.rdbuf();
    return nlohmann::json::parse(s.str(), nullptr, false);
  }

  void wait(double ms) { engine->advance(ms); }
  void frame() { engine->advanceFrame(); }
  void tap(float x, float y) {
    engine->touchBegan(x, y);
    frame();
    engine->touchEnded(x, y);
    frame();
  }
  /// A finger pressed at (x, y), moved by (dx, dy) over `frames` frames and lifted there; the
  /// release is not yet framed.
  void slide(float x, float y, float dx, float dy, int frames) {
    engine->touchBegan(x, y);
    frame();
    for (int i = 1; i <= frames; ++i) {
      float t = static_cast<float>(i) / static_cast<float>(frames);
      engine->touchMoved(x + dx * t, y + dy * t);
      frame();
    }
    engine->touchEnded(x + dx, y + dy);
  }

  TempDir temp;
  FakeBackend backend;
  dolve::Globals globals;
  std::ostringstream warnings;
  std::ostringstream servicesWarnings;              // the local profile's, apart from the records'
  std::unique_ptr<dolve::RecordsFile> recordsFile;  // outlives the engine: scenes may save as they go
  std::unique_ptr<engine::SqliteProfile> profile;   // the game services' local profile
  std::unique_ptr<engine::Engine> engine;

 private:
  HarnessOptions options_;
};

}  // namespace testing_support
