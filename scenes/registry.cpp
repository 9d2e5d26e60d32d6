/*
 * Builds one table of scene names and makers, which both public functions walk: registration hands
 * the makers to the scene manager, while the name list keeps only the names. Building the table
 * creates no screen. A maker runs when it is called with an engine, and for a mode or achievement
 * it then reads the row it was built from.
 */
#include "scenes/registry.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "app/achievements.h"
#include "app/modes.h"
#include "scenes/achievement.h"
#include "scenes/dolve.h"
#include "scenes/endgame.h"
#include "scenes/gamescore.h"
#include "scenes/howtoplay1.h"
#include "scenes/howtoplay2.h"
#include "scenes/howtoplay3.h"
#include "scenes/howtoplay4.h"
#include "scenes/menu.h"
#include "scenes/settings.h"

namespace dolve {

namespace {

struct Entry {
  std::string name;
  std::function<std::unique_ptr<engine::Scene>(engine::Engine&, Globals&)> make;
};

// Each mode's row gives its game screen and its results screen; the rows outlive the scenes.
std::vector<Entry> entries(const std::vector<ModeRules>& modes) {
  std::vector<Entry> out;
  for (const ModeRules& rules : modes) {
    // The makers keep this pointer and read the row when a screen is made, so the vector passed in
    // must not be resized or destroyed before then.
    const ModeRules* r = &rules;
    out.push_back({rules.scene, [r](engine::Engine& e, Globals& g) { return std::make_unique<GameScreen>(e, g, *r); }});
    out.push_back(
        {rules.resultsScene, [r](engine::Engine& e, Globals& g) { return std::make_unique<ResultsScreen>(e, g, *r); }});
  }
  out.push_back({"endgame", [](engine::Engine& e, Globals& g) { return std::make_unique<EndGame>(e, g); }});
  for (const Achievement& a : achievements()) {
    const Achievement* row = &a;
    out.push_back({std::string(a.scene),
                   [row](engine::Engine& e, Globals& g) { return std::make_unique<AchievementScreen>(e, g, *row); }});
  }
  out.push_back({"menu", [](engine::Engine& e, Globals& g) { return std::make_unique<Menu>(e, g); }});
  out.push_back({"settings", [](engine::Engine& e, Globals& g) { return std::make_unique<Settings>(e, g); }});
  out.push_back({"howtoplay1", [](engine::Engine& e, Globals& g) { return std::make_unique<HowToPlay1>(e, g); }});
  out.push_back({"howtoplay2", [](engine::Engine& e, Globals& g) { return std::make_unique<HowToPlay2>(e, g); }});
  out.push_back({"howtoplay3", [](engine::Engine& e, Globals& g) { return std::make_unique<HowToPlay3>(e, g); }});
  out.push_back({"howtoplay4", [](engine::Engine& e, Globals& g) { return std::make_unique<HowToPlay4>(e, g); }});
  return out;
}

}  // namespace

// The table is gone after the loop, so each registered function holds its own copy of make.
// Globals is held by reference and must outlive those functions. A name in except that matches no
// scene has no effect.
void registerScenes(engine::SceneManager& scenes, Globals& globals, const std::vector<std::string>& except) {
  for (auto& entry : entries(globals.modes))
    if (std::find(except.begin(), except.end(), entry.name) == except.end())
      scenes.add(entry.name, [&globals, make = entry.make](engine::Engine& e) { return make(e, globals); });
}

// Names come in table order, each mode's game screen directly before its results screen. The
// makers are dropped uncalled, so their row pointers are never followed.
std::vector<std::string> sceneNames() {
  std::vector<std::string> names;
  for (auto& entry : entries(allModes())) names.push_back(entry.name);
  return names;
}

}  // namespace dolve
