#include "app/startup.h"

#include <algorithm>

#include "app/config.h"
#include "app/helpers.h"
#include "app/modes.h"
#include "app/services.h"
#include "app/sharing.h"

namespace dolve {

namespace {

constexpr double retrySaveMs = 1000;

/// The distance between neighbouring block centres on a screen w units wide.
float boardSpacing(float w, int cols) { return static_cast<float>(w * 0.9 / cols); }  // in double: 640 gives 96

// The records in records.json. A save that fails is tried again a second later, and so on until
// it works: what is in memory is always whole, so any later save writes everything waiting.
class FileStore final : public RecordsStore {
 public:
  FileStore(engine::Engine& engine, RecordsFile& file) : engine_(engine), file_(file) {}

  void save(Records& records) override {
    if (file_.save(records) || *retrying_) return;
    *retrying_ = true;
    // The retry holds the flag, not the store: a store replaced meanwhile retries nothing.
    std::weak_ptr<bool> retrying = retrying_;
    engine_.clock().after(retrySaveMs, engine_.tie(), [this, retrying, &records] {
      if (retrying.expired()) return;
      *retrying_ = false;
      save(records);
    });
  }
  void setAsideRound(Records& records, const std::string& why) override {
    file_.setAsideRound(records, why);
    save(records);
  }

 private:
  engine::Engine& engine_;
  RecordsFile& file_;
  std::shared_ptr<bool> retrying_ = std::make_shared<bool>(false);
};

// A run that keeps nothing: a kept round that cannot be resumed is only forgotten.
class NoStore final : public RecordsStore {
 public:
  void save(Records&) override {}
  void setAsideRound(Records& records, const std::string&) override { records.round.reset(); }
};

void installAnalytics(engine::Engine& engine, Globals& g) {
  g.analyticsEvent = [&engine](const std::string& name) { engine.analytics().log(name); };
  g.analyticsScore = [&engine](const std::string& name, const std::string& bucket) {
    engine.analytics().log(name, {{"Points", bucket}});
  };
}

void installNextAchievement(engine::Engine& engine, Globals& g) {
  g.nextAchievement = [&engine, &g] {
    if (std::optional<std::string> scene = g.achievementQueue.next()) {
      engine.scenes().open(*scene);
      return;
    }
    // Nothing queued and no round behind it (a screen opened straight from the command line):
    // the first scene, so that the player always has a way on.
    const ModeRules* rules = g.gameMode ? modeNamed(g.modes, *g.gameMode) : nullptr;
    engine.scenes().open(rules ? rules->resultsScene : firstScene(g));
  };
}

}  // namespace

std::string firstScene(const Globals& g) { return g.records.tutorialComplete ? "menu" : "howtoplay1"; }

void startUp(engine::Engine& engine, Globals& g, RecordsFile& recordsFile, const StartOptions& options) {
  const GameConfig& config = gameConfig();

  // 1. Services: the engine is up; the analytics logger starts with the platform's key.
  switch (engine.platform()) {
    case engine::Platform::Android:
      engine.analytics().init(config.androidAnalyticsKey);
      break;
    case engine::Platform::iOS:
      engine.analytics().init(config.iosAnalyticsKey);
      break;
    case engine::Platform::Other:
      engine.analytics().init("");
      break;
  }

  // 2. The background of every screen (a desktop has no status bar to hide).
  engine.setBackground({0.13f, 0.13f, 0.13f, 1});
  // The alerts and the share popup that phones draw themselves are drawn in the game's font.
  engine::PopupStyle popups;
  popups.font = "VarelaRound-Regular";
  engine.popups().setStyle(popups);

  // 3. Utilities and saving.
  g.blockSize = [&engine] { return blockSize(engine.platform(), engine.pixelScale()); };
  if (options.saves)
    g.store = std::make_unique<FileStore>(engine, recordsFile);
  else
    g.store = std::make_unique<NoStore>();
  g.resumeRound.reset();

  // 4 and 5. Load, taking defaults for absent keys (and for values of the wrong type).
  g.records = options.saves ? recordsFile.read(modeKeys(g.modes)) : recordsFromJson({}, modeKeys(g.modes));
  // 6. Files from before version 13 get the power-ups their achievements now give.
  upgradeRecords(g.records);
  // 7. Stamp and save at every start, so the file exists after the first launch.
  g.records.version = recordsVersion;
  g.saveRecords();

  // 8. The visible content size.
  g.w = engine.w(), g.h = engine.h();

  // 9. The achievement queue starts empty (the game services start signed out, step 13).
  g.achievementQueue.clear();
  g.gameMode.reset();

  // 10. The leaderboards' identifiers are in the modes' rows, the achievements' in their table.

  // 11. Theme and sounds.
  g.theme = makeTheme(g.w);
  g.clickSound = engine.loadSound("sfx_click2.wav");
  g.blockSound = engine.loadSound("sfx_click2.wav");
  g.bonusSound = engine.loadSound("sfx_bonus.wav");
  g.bloopSound = engine.loadSound("sfx_bloop.wav");
  g.extendSound = engine.loadSound("sfx_extend4.wav");
  g.levelSound = engine.loadSound("sfx_ding2.wav");

  // 12. In-memory game fields from the records, then the board constants.
  g.totalScore = 0, g.bestCombo = 0;
  // Each mode's shown best from its stored one, by the rows.
  g.shownBests.load(g.modes, g.records);
  g.totalPaint = g.records.paintItems;
  g.totalExtend = g.records.extendItems;
  g.vibrateEnabled = g.records.vibrateEnabled;
  g.soundEnabled = g.records.soundEnabled;
  g.gamesPlayed = g.records.gamesPlayed;
  g.cols = 6, g.rows = 7;
  g.spacing = boardSpacing(g.w, g.cols);
  // A new visible size reaches the shared sizes first: the scenes lay out again from them.
  engine.onResize(engine.tie(), [&engine, &g](engine::Size) {
    g.w = engine.w(), g.h = engine.h();
    g.theme = makeTheme(g.w);
    g.spacing = boardSpacing(g.w, g.cols);
  });

  // 13. Shared functions.
  installNextAchievement(engine, g);
  installAnalytics(engine, g);
  if (!options.saves) g.analyticsEvent = [](const std::string&) {}, g.analyticsScore = [](auto&, auto&) {};
  installServices(engine, g);
  installSharing(engine, g);

  // 14. Application events: the start begins the game-services sign-in. Every change was saved
  // when it was made (the game screen keeps its round on suspend and exit); a save still
  // failing is tried once more at the exit, the last chance.
  engine.setAppEventHandler([&engine, &g, &recordsFile, saves = options.saves](engine::AppEvent e) {
    // A replayed round signs in to nothing: the services are no part of the round, and their
    // answer (an alert on Android) must not stand over the board the record was played on.
    if (e == engine::AppEvent::Started && saves) beginSignIn(engine, g);
    if (e == engine::AppEvent::Exiting) {
      recordsFile.closing();
      if (recordsFile.failing()) g.saveRecords();
    }
  });

  // 15. The first scene.
  engine.scenes().open(options.firstScene.empty() ? firstScene(g) : options.firstScene);
}

}  // namespace dolve
