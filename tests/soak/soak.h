#pragma once
/// The random-touch soak: the whole game, as the headless runner builds it, played by random
/// taps, drags, presses of whatever controls the screen shows, touches cancelled, keys, the
/// services going off and on line, and waits, over every scene,
/// launch after launch on one documents folder. After every step it checks what must always
/// hold; the first fault stops the run and comes back with the script that reproduces it.

#include <cstdint>
#include <string>

#include "engine/types.h"

namespace soak {

struct Options {
  engine::Platform platform = engine::Platform::Other;
  std::uint64_t seed = 1;
  long touches = 10000;  ///< the run stops once this many touches were made
  int stepsPerLaunch = 250;
  /// The visible content area, content units; 0: the whole 640 by 960.
  float contentWidth = 0, contentHeight = 0;
  std::string assetsDir;  ///< the built game's assets
  std::string workDir;    ///< holds the documents folder and, on a fault, the reproducing script
};

struct Result {
  long touches = 0, steps = 0, launches = 0, rounds = 0;
  long boardChecks = 0;  ///< boards found at rest and checked
  int scenesSeen = 0;
  /// Empty when every check held; else what broke, how to reproduce it, and the script.
  std::string failure;
};

/// Runs the soak. SDL must be initialised (no subsystem is needed).
Result run(const Options& options);

}  // namespace soak
