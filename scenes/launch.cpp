#include "scenes/launch.h"

#include "app/startup.h"
#include "scenes/registry.h"

namespace dolve {

Game::Game(engine::Engine& engine, std::ostream& warnings, const std::string& firstScene)
    : recordsFile(engine.storage(), warnings) {
  registerScenes(engine.scenes(), globals);
  startUp(engine, globals, recordsFile, {firstScene});
}

}  // namespace dolve
