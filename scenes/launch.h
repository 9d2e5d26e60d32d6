#pragma once
/// The game on an engine, as a launch builds it: the shared globals, the records file and every
/// scene, then the start-up, which opens the first scene. The window, the headless runner and
/// the soak all build it this way.

#include <iosfwd>
#include <string>

#include "app/globals.h"
#include "app/records_file.h"
#include "engine/engine.h"

namespace dolve {

class Game {
 public:
  /// Builds and starts the game; warnings receives the records file's warnings. firstScene
  /// empty: the usual first scene. The game must outlive the engine's scenes.
  Game(engine::Engine& engine, std::ostream& warnings, const std::string& firstScene);

  Globals globals;
  RecordsFile recordsFile;
};

}  // namespace dolve
