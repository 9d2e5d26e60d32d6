#pragma once
/// Sharing and the rating prompt: the touch handlers of the share controls, the completion of
/// a Twitter or Facebook share (which earns the share achievement once), and the one-time
/// prompt that asks for a store rating with its handler.

#include "app/globals.h"
#include "engine/engine.h"

namespace dolve {

/// Makes globals.sharing on the engine's popups. The share controls carry their text as
/// ShareText (app/standard_screen.h).
void installSharing(engine::Engine& engine, Globals& g);

}  // namespace dolve
