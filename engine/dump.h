#pragma once
/// The state dump of headless runs: the scene on display, the clock, the content size, every
/// display object back to front with its on-screen placement, and the event record.

#include <nlohmann/json.hpp>

namespace engine {

class Engine;

/// The whole state as one JSON object.
nlohmann::json dumpState(Engine& engine);

}  // namespace engine
