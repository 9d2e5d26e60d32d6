#pragma once
/// Running the game in a web page. The page's address sets it up:
///   ?platform=android|ios|other   the phone branch (default other)
///   ?seed=N                       the clock starts at N whole seconds (default: the time now)
///   ?services=online|offline      whether the game services sign in (default online)
///   ?services-url=URL             the game's server (shared leaderboards, a device account)
///   ?headless                     the virtual clock, moved only by a script, as `--headless`
///   ?script=LINES                 headless script lines the page runs once the game has started
/// The browser's animation frames drive the clock (standing still while the page is hidden);
/// touches and the mouse are the game's one finger; the canvas fills the page.

#include <functional>
#include <string>

#include "engine/engine.h"

namespace engine::web {

/// How a page run is set up.
struct PageConfig {
  Platform platform = Platform::Other;
  long long seedSeconds = 0;
  bool headless = false;
  bool servicesOnline = true;
  /// The game's server (?services-url=); empty: the local profile only.
  std::string servicesUrl;
  std::string dataDir = "/data";  ///< mirrored in the browser's local storage by the page
};

/// The set-up the page's address asks for; a bad value is reported on the console and ignored.
PageConfig pageConfig();

/// Builds the engine, lets startGame build the game on it and hands the loop to the browser.
/// Returns at once; the game runs until the tab is closed. The browser's Back is Escape; where
/// the game has no use for it, backLeaves says whether Back may leave the page (else it stays).
void runPage(const PageConfig& config, std::function<void(Engine&)> startGame,
             std::function<bool(const Engine&)> backLeaves);

}  // namespace engine::web
