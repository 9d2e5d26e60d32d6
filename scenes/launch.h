#pragma once
/// The game on an engine, as a launch builds it: the shared globals, the records file and every
/// scene, then the start-up, which opens the first scene. The window, the headless runner, the
/// page, the soak and the tests' harness all build it through assembleGame.

#include <string>
#include <vector>

#include "app/globals.h"
#include "app/records_file.h"
#include "engine/engine.h"

namespace dolve {

struct GameOptions {
  std::string firstScene;                     ///< empty: the usual first scene
  std::vector<std::string> withoutScenes;     ///< scenes left unregistered (tests)
  std::vector<ModeRules> modes = allModes();  ///< the modes offered, in menu order (a test may add one)
  bool saves = true;                          ///< false: nothing read from or written to the data folder
};

/// Registers every scene on the engine, then runs the start-up on globals and recordsFile,
/// which must outlive the engine's scenes.
void assembleGame(engine::Engine& engine, Globals& globals, RecordsFile& recordsFile, const GameOptions& options);

class Game {
 public:
  /// Builds and starts the game; warnings receives the records file's warnings. firstScene
  /// empty: the usual first scene. The game must outlive the engine's scenes.
  Game(engine::Engine& engine, engine::TextOut warnings, const std::string& firstScene);

  Globals globals;
  RecordsFile recordsFile;
};

}  // namespace dolve
