#pragma once
/// The game's side of the game services: the Services of globals that submit scores, unlock
/// achievements and open the views, the sign-in at launch per platform, its answer with the
/// "Connection Failed" alert, and the first sync that sends every earned achievement once per
/// launch. The client itself is the engine's (engine/services.h).

#include "app/globals.h"
#include "engine/engine.h"

namespace dolve {

/// Makes globals.services, signed out, on the engine's client, and gives the client the
/// catalogue its views show.
void installServices(engine::Engine& engine, Globals& g);

/// A sign-in flagged as initiated by the player, whose answer goes to gameNetworkLoginCallback;
/// the answer belongs to the application, so it arrives whatever screen is on display.
void requestSignIn(engine::Engine& engine, Globals& g);

/// The sign-in at launch: Android initialises Google Play Games and then asks for a sign-in
/// whatever the outcome; every other platform initialises Game Center, whose answer is the
/// sign-in. Called on the application's start.
void beginSignIn(engine::Engine& engine, Globals& g);

}  // namespace dolve
