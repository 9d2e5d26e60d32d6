#pragma once
/// Every scene of the game, by name.

#include <string>
#include <vector>

#include "app/globals.h"
#include "engine/scene.h"

namespace dolve {

/// Registers every scene of the game with the scene manager.
void registerScenes(engine::SceneManager& scenes, Globals& globals);
/// The names of every scene of the game.
std::vector<std::string> sceneNames();

}  // namespace dolve
