#pragma once
/// Every scene of the game, by name.

#include <string>
#include <vector>

#include "app/globals.h"
#include "engine/scene.h"

namespace dolve {

/// Registers every scene of the game with the scene manager, those of the modes of globals
/// included, but those named in except (tests that look at one screen on its own leave out
/// where it leads).
void registerScenes(engine::SceneManager& scenes, Globals& globals, const std::vector<std::string>& except = {});
/// The names of every scene of the game.
std::vector<std::string> sceneNames();

}  // namespace dolve
