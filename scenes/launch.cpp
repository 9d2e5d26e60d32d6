/*
 * Puts a game together on an engine: modes first, then scenes, then the start-up that opens one.
 */
#include "scenes/launch.h"

#include "app/startup.h"
#include "scenes/registry.h"

namespace dolve {

void assembleGame(engine::Engine& engine, Globals& globals, RecordsFile& recordsFile, const GameOptions& options) {
  // Comes before the start-up because the menu builds its buttons and panels from this list.
  globals.modes = options.modes;
  registerScenes(engine.scenes(), globals, options.withoutScenes);
  startUp(engine, globals, recordsFile, {.firstScene = options.firstScene, .saves = options.saves});
}

Game::Game(engine::Engine& engine, std::ostream& warnings, const std::string& firstScene)
    : recordsFile(engine.storage(), warnings) {
  assembleGame(engine, globals, recordsFile,
               {.firstScene = firstScene, .withoutScenes = {}, .modes = allModes(), .saves = true});
}

}  // namespace dolve
