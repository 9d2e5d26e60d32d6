#include "tests/soak/soak.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <vector>

#include "app/modes.h"
#include "engine/dump.h"
#include "engine/script.h"
#include "engine/sdl/run.h"
#include "scenes/launch.h"
#include "scenes/registry.h"
#include "tests/support/temp_dir.h"

namespace soak {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string num(double v) {
  std::ostringstream s;
  s << std::round(v * 10) / 10;
  return s.str();
}

/// One launch of the game, built as the headless runner builds it, so that the script it was
/// given runs the same under `dolve --headless`.
struct Launch {
  std::ostringstream warnings, out;
  std::unique_ptr<dolve::Game> game;  // outlives the engine's scenes
  std::unique_ptr<engine::sdl::HeadlessSession> session;
  engine::Engine* engine = nullptr;
  engine::ScriptRunner* runner = nullptr;
  dolve::Globals* globals = nullptr;

  Launch(const engine::sdl::RunConfig& given, const std::string& firstScene) {
    engine::sdl::RunConfig c = engine::sdl::resolveDefaults(given, engine::sdl::RunMode::Headless);
    session = std::make_unique<engine::sdl::HeadlessSession>(
        c, [&](engine::Engine& e) { game = std::make_unique<dolve::Game>(e, warnings, firstScene); }, out);
    engine = &session->engine();
    runner = &session->runner();
    globals = &game->globals;
  }
  ~Launch() {
    engine->appEvent(engine::AppEvent::Exiting);
    session.reset();
  }
};

/// A touch target: a box on screen.
struct Box {
  double x1, y1, x2, y2;
};

/// What the checks remember from step to step within a launch.
struct Watch {
  std::size_t events = 0;  // events already looked at
  bool inRound = false, roundEnded = false;
  int lastScore = 0;
  int gamesPlayedAtRoundStart = 0;
  std::set<std::string> scenes;
};

class Soaker {
 public:
  explicit Soaker(const Options& o) : o_(o), random_(o.seed) {
    for (const dolve::ModeRules& m : dolve::allModes()) gameScenes_.insert(m.scene);
  }

  Result run() {
    Result result;
    fs::path data = fs::path(o_.workDir) / ("data-" + std::string(engine::platformName(o_.platform)));
    std::error_code ec;
    fs::remove_all(data, ec);
    fs::create_directories(data);
    // Every scene in turn opens a launch; the usual first scene comes first.
    std::vector<std::string> firsts = {""};
    for (auto& n : dolve::sceneNames()) firsts.push_back(n);
    std::set<std::string> seen;

    while (result.touches < o_.touches) {
      std::string first = firsts[static_cast<std::size_t>(result.launches) % firsts.size()];
      engine::sdl::RunConfig c;
      c.platform = o_.platform;
      c.assetsDir = o_.assetsDir;
      c.dataDir = data.string();
      c.contentWidth = o_.contentWidth, c.contentHeight = o_.contentHeight;
      c.seedSeconds = static_cast<long long>(random_() % 1000000);
      // The folder as this launch finds it (records and services profile), to reproduce a fault.
      fs::path before = fs::path(o_.workDir) / ("before-" + std::string(engine::platformName(o_.platform)));
      fs::remove_all(before, ec);
      fs::copy(data, before, fs::copy_options::recursive, ec);
      std::vector<std::string> script;
      std::string fault;
      {
        Launch launch(c, first);
        Watch watch;
        ++result.launches;
        fault = check(launch, watch, false, data);
        for (int step = 0; fault.empty() && step < o_.stepsPerLaunch && result.touches < o_.touches; ++step) {
          bool rest = false;
          std::vector<std::string> lines = choose(launch, result.touches, rest);
          for (const std::string& line : lines) {
            script.push_back(line);
            engine::ScriptRunner::Result r = launch.runner->run(line);
            if (!r.ok) {
              fault = "the line \"" + line + "\" could not run: " + r.error;
              break;
            }
          }
          ++result.steps;
          if (fault.empty()) fault = check(launch, watch, rest, data);
        }
        result.rounds += roundsSeen_;
        roundsSeen_ = 0;
        for (auto& s : watch.scenes) seen.insert(s);
      }
      if (!fault.empty()) {
        result.failure = report(fault, c, first, before, script, result.launches);
        break;
      }
    }
    result.scenesSeen = static_cast<int>(seen.size());
    result.boardChecks = boardChecks_;
    return result;
  }

 private:
  // The next step's script lines, chosen from what the screen shows now. Counts its touches.
  std::vector<std::string> choose(Launch& launch, long& touches, bool& rest) {
    // Nothing ran since the last check, so its dump still shows the screen.
    const json& objects = objects_;
    json popups = engine::dumpPopups(*launch.engine);
    float w = launch.engine->w(), h = launch.engine->h();
    std::vector<Box> controls;
    std::vector<const json*> blocks;
    for (const json& o : objects) {
      if (!o.value("visible", false) || o.value("alpha", 0.0) <= 0) continue;
      if (o.contains("touch")) {
        const json& t = o["touch"];
        Box b{t[0].get<double>(), t[1].get<double>(), t[2].get<double>(), t[3].get<double>()};
        // Only what a finger can reach on the visible screen.
        b.x1 = std::max(b.x1, 0.0), b.y1 = std::max(b.y1, 0.0);
        b.x2 = std::min(b.x2, double(w)), b.y2 = std::min(b.y2, double(h));
        if (b.x2 - b.x1 >= 1 && b.y2 - b.y1 >= 1) controls.push_back(b);
      }
      if (o.contains("col") && o.contains("row")) blocks.push_back(&o);
    }
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); };
    auto real = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random_); };
    auto chance = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(random_) < percent; };
    auto inside = [&](const Box& b) { return num(real(b.x1, b.x2)) + " " + num(real(b.y1, b.y2)); };

    // A popup on display is answered most of the time, as a player would.
    // A panel has no buttons to press: it is touched like any control.
    if (!popups.empty() && chance(80)) {
      const json& top = popups.back();
      int buttons = top.value("buttons", 0);
      if (top.value("share", false)) return {chance(50) ? "share sent" : "share cancelled"};
      if (buttons > 0) return {"alert " + std::to_string(1 + pick(static_cast<std::size_t>(buttons)))};
    }

    int roll = static_cast<int>(pick(100));
    if (roll < 33 && !controls.empty()) {
      const Box& b = controls[pick(controls.size())];
      ++touches;
      if (chance(80)) return {"tap " + inside(b)};
      if (chance(60)) return {"down " + inside(b), "wait " + std::to_string(100 + pick(900)), "up " + inside(b)};
      // Pressed, then slid off before letting go.
      return {"down " + inside(b), "move " + num(real(0, w)) + " " + num(real(0, h)),
              "up " + num(real(0, w)) + " " + num(real(0, h))};
    }
    if (roll < 51 && !blocks.empty()) {
      const json& b = *blocks[pick(blocks.size())];
      double r = b.value("width", 40.0) / 3;
      ++touches;
      return {"tap " + num(b["x"].get<double>() + real(-r, r)) + " " + num(b["y"].get<double>() + real(-r, r))};
    }
    if (roll < 67 && !blocks.empty()) {
      // A block dragged onto a neighbour, as a mix is made, now and then too far or too short.
      const json& b = *blocks[pick(blocks.size())];
      double spacing = launch.globals->spacing;
      double dx = 0, dy = 0;
      (chance(50) ? dx : dy) = (chance(50) ? 1 : -1) * spacing * (chance(85) ? 1 : real(0.1, 2.5));
      double x = b["x"].get<double>(), y = b["y"].get<double>();
      ++touches;
      return {"drag " + num(x) + " " + num(y) + " " + num(x + dx) + " " + num(y + dy) + " " +
              std::to_string(40 + pick(400))};
    }
    if (roll < 74) {
      ++touches;
      if (chance(70)) return {"tap " + num(real(-20, w + 20)) + " " + num(real(-20, h + 20))};
      return {"drag " + num(real(0, w)) + " " + num(real(0, h)) + " " + num(real(0, w)) + " " + num(real(0, h)) + " " +
              std::to_string(pick(600))};
    }
    if (roll < 80) {
      // The keys a player may press anywhere (ctrl+q would end the launch).
      static const char* keys[] = {"escape", "space", "p",   "enter",     "tab", "left",     "right",
                                   "up",     "down",  "f11", "backspace", "a",   "shift+tab"};
      return {std::string("key ") + keys[pick(std::size(keys))]};
    }
    if (roll < 84) {
      // A touch cut short, as when the window loses focus mid-drag: on a control or a block.
      std::string at = num(real(0, w)) + " " + num(real(0, h));
      if (!controls.empty() && chance(50)) {
        at = inside(controls[pick(controls.size())]);
      } else if (!blocks.empty()) {
        const json& b = *blocks[pick(blocks.size())];
        at = num(b["x"].get<double>()) + " " + num(b["y"].get<double>());
      }
      ++touches;
      if (chance(50)) return {"down " + at, "cancel"};
      return {"down " + at, "move " + num(real(0, w)) + " " + num(real(0, h)), "cancel"};
    }
    if (roll < 86) return {chance(50) ? "services offline" : "services online"};
    if (roll < 96) {
      long ms = static_cast<long>(pick(2500));
      rest = ms >= 1500;
      return {"wait " + std::to_string(ms)};
    }
    // Long enough for a timed round to run out.
    rest = true;
    return {"wait " + std::to_string(3000 + pick(67000))};
  }

  // What must always hold. Returns what broke, or nothing.
  std::string check(Launch& launch, Watch& watch, bool rest, const fs::path& data) {
    dolve::Globals& g = *launch.globals;
    if (!launch.warnings.str().empty()) return "the game warned: " + launch.warnings.str();

    json file = engine::JsonStore::decode(testing_support::readFile(data / "records.json")).value;
    if (!file.is_object() || file.value("version", 0) != dolve::recordsVersion)
      return "records.json is not a whole records file: " +
             testing_support::readFile(data / "records.json").substr(0, 300);
    for (const char* key : {"paintItems", "extendItems", "gamesPlayed", "highscore", "timedscore", "speedscore"})
      if (!file[key].is_number_integer() || file[key].get<long long>() < 0)
        return std::string("records.json holds ") + key + " " + file[key].dump();
    if (g.totalPaint < 0 || g.totalExtend < 0)
      return "the stock fell below 0: paint " + std::to_string(g.totalPaint) + ", extend " +
             std::to_string(g.totalExtend);

    // Rounds: a game screen opened starts one; "endgame" ends it, once.
    const auto& events = launch.engine->events().all();
    bool sceneChanged = false;
    for (; watch.events < events.size(); ++watch.events) {
      const json& e = events[watch.events];
      if (e.value("type", "") != "scene") continue;
      std::string name = e.value("name", "");
      watch.scenes.insert(name);
      sceneChanged = true;
      if (gameScenes_.count(name)) {
        watch.inRound = true, watch.roundEnded = false;
        watch.lastScore = g.totalScore;
        watch.gamesPlayedAtRoundStart = g.gamesPlayed;
        ++roundsSeen_;
      } else if (name == "endgame" && watch.inRound) {
        if (watch.roundEnded) return "a round ended twice";
        watch.roundEnded = true;
      }
    }
    if (watch.inRound) {
      if (g.totalScore < watch.lastScore)
        return "the score fell within a round, from " + std::to_string(watch.lastScore) + " to " +
               std::to_string(g.totalScore);
      watch.lastScore = g.totalScore;
      if (g.gamesPlayed > watch.gamesPlayedAtRoundStart + 1) return "one round counted as more than one game";
    }

    objects_ = engine::dumpObjects(*launch.engine);
    const json& objects = objects_;
    for (const json& o : objects) {
      if (!o.value("visible", false) || !o.contains("text")) continue;
      const std::string& t = o["text"].get_ref<const std::string&>();
      if (t.size() > 1 && t[0] == '-' &&
          std::all_of(t.begin() + 1, t.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return "a count on screen is below 0: \"" + t + "\"";
    }

    // At rest on a game screen, every block stands in its own cell and the board is full.
    if (rest && !sceneChanged && gameScenes_.count(launch.engine->scenes().currentName()) && !watch.roundEnded)
      return checkBoard(objects, g);
    return {};
  }

  std::string checkBoard(const json& objects, const dolve::Globals& g) {
    std::vector<const json*> blocks;
    for (const json& o : objects)
      if (o.contains("col") && o.contains("row")) blocks.push_back(&o);
    if (blocks.empty()) return {};  // the board is not built, or the screen shows something else
    ++boardChecks_;
    if (static_cast<int>(blocks.size()) != g.cols * g.rows)
      return "at rest the board holds " + std::to_string(blocks.size()) + " blocks, not " +
             std::to_string(g.cols * g.rows);
    std::set<std::pair<int, int>> cells;
    double x0 = 0, y0 = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      const json& b = *blocks[i];
      int col = b["col"].get<int>(), row = b["row"].get<int>();
      if (col < 0 || col >= g.cols || row < 0 || row >= g.rows || !cells.insert({col, row}).second)
        return "at rest two blocks claim cell " + std::to_string(col) + "," + std::to_string(row);
      double ox = b["x"].get<double>() - col * g.spacing, oy = b["y"].get<double>() - row * g.spacing;
      if (i == 0) x0 = ox, y0 = oy;
      if (std::abs(ox - x0) > 0.5 || std::abs(oy - y0) > 0.5)
        return "at rest the block of cell " + std::to_string(col) + "," + std::to_string(row) +
               " stands off its cell, at " + num(b["x"].get<double>()) + "," + num(b["y"].get<double>());
      if (!b.value("visible", false)) return "at rest a block is hidden";
    }
    return {};
  }

  // Keeps the launch's folder and script beside the caller (a test's folder is removed at its
  // end) and says how to run them again.
  std::string report(const std::string& fault, const engine::sdl::RunConfig& c, const std::string& first,
                     const fs::path& before, const std::vector<std::string>& script, long launch) {
    std::string platform = engine::platformName(c.platform);
    fs::path kept = fs::absolute("soak-failure-" + platform + "-" + std::to_string(o_.seed));
    std::error_code ec;
    fs::remove_all(kept, ec);
    fs::create_directories(kept, ec);
    fs::copy(before, kept / "data", fs::copy_options::recursive, ec);
    std::ofstream f(kept / "script.txt");
    for (auto& l : script) f << l << "\n";
    std::ostringstream r;
    r << "soak: " << platform << ", seed " << o_.seed << ", launch " << launch << ": " << fault << "\n"
      << "To reproduce, from the build folder (the documents folder as the launch found it, and its script):\n"
      << "  rm -rf /tmp/dolve-soak && cp -r " << (kept / "data").string() << " /tmp/dolve-soak\n"
      << "  ./dolve --headless --platform " << platform << " --seed " << *c.seedSeconds
      << (first.empty() ? "" : " --scene " + first) << " --data-dir /tmp/dolve-soak --script "
      << (kept / "script.txt").string() << "\nThe script (" << script.size() << " lines):\n";
    for (auto& l : script) r << l << "\n";
    return r.str();
  }

  Options o_;
  std::mt19937_64 random_;
  std::set<std::string> gameScenes_;
  long roundsSeen_ = 0;
  long boardChecks_ = 0;
  json objects_;  // the display objects as the last check saw them
};

}  // namespace

Result run(const Options& options) { return Soaker(options).run(); }

}  // namespace soak
