#include "scenes/registry.h"

#include <functional>
#include <memory>

#include "app/modes.h"
#include "scenes/dolve.h"
#include "scenes/gamescore.h"

namespace dolve {

namespace {

struct Entry {
  std::string name;
  std::function<std::unique_ptr<engine::Scene>(engine::Engine&, Globals&)> make;
};

std::vector<Entry> entries() {
  std::vector<Entry> out;
  for (const ModeRules& rules : allModes()) {
    const ModeRules* r = &rules;
    out.push_back({rules.scene, [r](engine::Engine& e, Globals& g) { return std::make_unique<GameScreen>(e, g, *r); }});
  }
  for (const ResultsTexts& texts : resultsScreens()) {
    const ResultsTexts* t = &texts;
    const ModeRules* r = modeNamed(std::string(texts.mode));
    out.push_back({r->resultsScene,
                   [t, r](engine::Engine& e, Globals& g) { return std::make_unique<ResultsScreen>(e, g, *t, *r); }});
  }
  return out;
}

}  // namespace

void registerScenes(engine::SceneManager& scenes, Globals& globals) {
  for (auto& entry : entries())
    scenes.add(entry.name, [&globals, make = entry.make](engine::Engine& e) { return make(e, globals); });
}

std::vector<std::string> sceneNames() {
  std::vector<std::string> names;
  for (auto& entry : entries()) names.push_back(entry.name);
  return names;
}

}  // namespace dolve
