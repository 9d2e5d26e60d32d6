/*
 * Fills the shared globals and registers the scenes before the start-up opens the first one, since
 * the menu builds its buttons from the modes it finds there.
 */
#include "scenes/launch.h"

#include "app/startup.h"
#include "scenes/registry.h"
#include "scenes/watch.h"

namespace dolve {

void assembleGame(engine::Engine& engine, Globals& globals, RecordsFile& recordsFile, const GameOptions& options) {
  globals.modes = options.modes;
  registerScenes(engine.scenes(), globals, options.withoutScenes);
  startUp(engine, globals, recordsFile, {.firstScene = options.firstScene, .saves = options.saves});
  // A round kept with its record is watched over whatever is on screen.
  engine::Engine* host = &engine;
  // The watcher is kept after this function returns, so it captures the engine by pointer. A null
  // watch shows nothing, and the caller gets whatever reason was put in why.
  engine.services().setRoundWatcher([host](const std::string& record) {
    std::string why;
    if (auto watch = Watch::open(record, *host, why)) host->showGuest(std::move(watch));
    return why;
  });
}

Game::Game(engine::Engine& engine, engine::TextOut warnings, const std::string& firstScene)
    : recordsFile(engine.storage(), std::move(warnings)) {
  assembleGame(engine, globals, recordsFile,
               {.firstScene = firstScene, .withoutScenes = {}, .modes = allModes(), .saves = true});
}

}  // namespace dolve
