#pragma once
/// The game's entry point: loads and upgrades the records, fills globals, installs the shared
/// functions, registers the application-event handler and opens the first scene.

#include <iosfwd>
#include <string>

#include "app/globals.h"
#include "app/records_file.h"
#include "engine/engine.h"

namespace dolve {

struct StartOptions {
  /// Opens this scene first instead of the usual one (a development aid); empty for none.
  std::string firstScene;
  /// False for a replay of a round: the records start from the defaults and nothing is read,
  /// saved or logged to the data folder.
  bool saves = true;
};

/// Runs the start-up; the scenes must already be registered. recordsFile reads and writes
/// records.json (warning on standard error in the game) and lives as long as globals.
void startUp(engine::Engine& engine, Globals& globals, RecordsFile& recordsFile, const StartOptions& options);

/// The scene opened at start-up: "menu" once the tutorial is complete, else "howtoplay1".
std::string firstScene(const Globals& globals);

}  // namespace dolve
