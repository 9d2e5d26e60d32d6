// The web page's entry point: reads the page's address, builds the game on the page's engine
// and hands the loop to the browser (main.cpp is the desktop's).

#include <emscripten/emscripten.h>

#include <algorithm>
#include <memory>
#include <string>

#include "engine/text_out.h"
#include "engine/web/page.h"
#include "engine/web/web_backend.h"
#include "scenes/launch.h"
#include "scenes/registry.h"

namespace {
// The game lives as long as the page.
std::unique_ptr<dolve::Game> game;
}  // namespace

// Called by the page (page.js): the record of the round last ended, empty before the first.
extern "C" EMSCRIPTEN_KEEPALIVE const char* dolve_round_record() {
  return game ? game->globals.roundRecord.c_str() : "";
}

int main() {
  engine::web::PageConfig config = engine::web::pageConfig();
  std::string scene = engine::web::pageOption("scene");
  if (!scene.empty()) {
    auto names = dolve::sceneNames();
    if (std::find(names.begin(), names.end(), scene) == names.end()) {
      engine::TextOut::standardError() << "dolve: there is no scene named \"" << scene << "\"; starting as usual\n";
      scene.clear();
    }
  }
  // Back leaves the page only from the menu at rest; a tutorial, a round and its results and
  // achievements stay, whatever Escape does there.
  engine::web::runPage(
      config,
      [scene](engine::Engine& engine) {
        game = std::make_unique<dolve::Game>(engine, engine::TextOut::standardError(), scene);
      },
      [](const engine::Engine& engine) {
        return engine.scenes().currentName() == "menu" && !engine.scenes().changePending();
      });
  return 0;
}
