#pragma once
/// The state dump of headless runs: the scene on display, the clock, the content size, every
/// display object back to front with its on-screen placement, the popups on display, and the
/// event record.

#include <nlohmann/json.hpp>

namespace engine {

class Engine;

/// The whole state as one JSON object.
nlohmann::json dumpState(Engine& engine);
/// Every display object back to front, as in dumpState. An object that listens to touches has
/// "touch": its box on screen as [left, top, right, bottom], where a finger reaches it.
nlohmann::json dumpObjects(Engine& engine);
/// The game's popups on display, bottom to top: {"share": bool, "buttons": n} each. They are
/// the ones a script answers (alert N, share), so they are the game's own even while a guest
/// (a watched round) is what is drawn.
nlohmann::json dumpPopups(Engine& engine);

}  // namespace engine
