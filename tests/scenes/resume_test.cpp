// A round closed before its end is kept in the data folder and carried on at the next start:
// offered by the menu's CONTINUE, opened paused, as it stood; gone once it has ended, been quit
// or restarted; a file that cannot be resumed is set aside with one warning. Each launch is a
// new engine on the same data folder, driven as a player would.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <random>
#include <sstream>

#include "app/modes.h"
#include "app/records_file.h"
#include "app/round_record.h"
#include "board/grid.h"
#include "engine/dump.h"
#include "scenes/verify.h"
#include "scenes/watch.h"
#include "tests/support/game_screen_fixture.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/simple_player.h"

namespace {

using testing_support::boardRows;
using Rows = std::vector<std::string>;

class Resume : public ::testing::Test {
 public:
  /// A launch on the test's data folder; the tutorial is long done.
  void launch(const std::string& firstScene, double startMs = 7000,
              std::vector<dolve::ModeRules> modes = dolve::allModes()) {
    game.reset();
    if (!std::filesystem::exists(folder.file("records.json")))
      std::ofstream(folder.file("records.json")) << R"({"tutorialComplete": true})";
    testing_support::HarnessOptions o;
    o.dataDir = folder.path();
    o.firstScene = firstScene;
    o.startMs = startMs;
    o.modes = std::move(modes);
    o.w = launchW;
    game = std::make_unique<testing_support::GameHarness>(o);
    game->start();
    game->wait(600);
  }
  /// The window is closed (the close button, Ctrl+Q): the runner tells the game it exits.
  void close() {
    game->engine->appEvent(engine::AppEvent::Exiting);
    game.reset();
  }
  /// The process is killed: nothing more runs.
  void kill() { game.reset(); }

  engine::Engine& eng() { return *game->engine; }
  dolve::Globals& g() { return game->globals; }
  std::string current() { return eng().scenes().currentName(); }
  dolve::GameScreen& screen() { return *static_cast<dolve::GameScreen*>(eng().scenes().current()); }
  /// The records on disk hold a kept round.
  bool kept() {
    std::ifstream in(folder.file(dolve::RecordsFile::fileName));
    nlohmann::json records = nlohmann::json::parse(in, nullptr, false);
    return records.is_object() && records.contains("round");
  }

  void tapAt(dolve::Point p) { game->tap(p.x, p.y); }
  void tapCell(int col, int row) { tapAt(testing_support::cellPoint(screen(), g(), col, row)); }
  void pressButton(const std::string& label) {
    auto found = testing_support::buttonsNamed(eng(), label);
    ASSERT_EQ(found.size(), 1u) << label;
    engine::Placement p = engine::placementOf(*found.front());
    game->tap(static_cast<float>(p.tx), static_cast<float>(p.ty));
  }
  /// The menu's CONTINUE, then the pause menu's RESUME.
  void continueRound() {
    ASSERT_EQ(current(), "menu");
    pressButton("CONTINUE");
    game->wait(1500);
    ASSERT_TRUE(current().rfind("dolve", 0) == 0) << current();
    ASSERT_TRUE(screen().paused()) << "a resumed round opens paused";
    tapAt(screen().layout().pauseMenu(0));
    game->wait(600);
    ASSERT_FALSE(screen().paused());
  }

  /// One move of the simple player; then the move settles.
  void move() {
    auto [at, drag] = testing_support::simpleMove(screen().board().grid());
    if (!drag) {
      tapCell(at.col, at.row);
    } else {
      dolve::Point p = testing_support::cellPoint(screen(), g(), at.col, at.row);
      eng().touchBegan(p.x, p.y);
      for (int i = 1; i <= 18; ++i) {
        game->frame();
        eng().touchMoved(p.x + g().spacing * static_cast<float>(i) / 18, p.y);
      }
      game->frame();
      eng().touchEnded(p.x + g().spacing, p.y);
    }
    game->wait(700);
  }
  bool playing() { return current().rfind("dolve", 0) == 0 && screen().round().running() && !screen().round().ended(); }
  /// Plays on to the round's end and through its screens; returns the score.
  int playToTheEnd() {
    for (int i = 0; i < 60 && playing(); ++i) move();
    int score = g().totalScore;
    game->wait(4000);  // the evaluation and its saves
    return score;
  }

  testing_support::TempDir folder;
  std::unique_ptr<testing_support::GameHarness> game;
  double settledScale = -1;  ///< the blocks' shrink when the last move settled
  float launchW = 640;        ///< the content width of the next launch
};

TEST_F(Resume, ARoundClosedAfterAnyMoveAndResumedEndsAsThePlayedThroughOne) {
  launch("dolve");
  int score = playToTheEnd();
  nlohmann::json records = game->storedRecords();
  EXPECT_FALSE(kept()) << "an ended round is not kept";
  ASSERT_GT(score, 0);
  EXPECT_FALSE(g().roundRecord.empty()) << "a round played through has its record";

  // Closing points drawn from a seeded generator, the first and the last moves among them.
  std::mt19937 pick(22);
  std::vector<int> points = {1, 19};
  for (int i = 0; i < 5; ++i) points.push_back(static_cast<int>(pick() % 18) + 2);
  for (int k : points) {
    SCOPED_TRACE("closed after move " + std::to_string(k));
    std::filesystem::remove_all(folder.path());
    std::filesystem::create_directories(folder.path());
    launch("dolve");
    for (int i = 0; i < k && playing(); ++i) move();
    Rows board = boardRows(screen());
    int scoreThen = g().totalScore;
    close();
    ASSERT_TRUE(kept());

    launch("", 900000);  // another day: the clock is no seed of the kept board
    continueRound();
    EXPECT_EQ(boardRows(screen()), board);
    EXPECT_EQ(g().totalScore, scoreThen);
    EXPECT_EQ(playToTheEnd(), score);
    EXPECT_EQ(game->storedRecords(), records);
    EXPECT_FALSE(kept());
    // Its record goes on across the two runs and replays to the same score.
    dolve::Verdict verdict = dolve::verifyRecord(g().roundRecord, game->backend);
    EXPECT_TRUE(verdict.accepted) << verdict.error;
    EXPECT_EQ(verdict.score, score);
  }
}

TEST_F(Resume, EachModeClosedOrKilledMidRoundIsOfferedAndResumesAsItWas) {
  struct Case {
    const char* what;
    const char* scene;
    std::function<void(Resume&)> play;  // brings the round to where it is closed
    bool killed;                        // SIGKILL: no word to the game; else the window is closed
  };
  const Case cases[] = {
      {"a moves round closed by Ctrl+Q after its fifth move", "dolve",
       [](Resume& t) {
         for (int i = 0; i < 5; ++i) t.move();
         ASSERT_EQ(t.screen().round().movesLeft(), 15);
         engine::KeyEvent q;
         q.key = engine::Key::Q, q.ctrl = true;
         t.eng().keyPressed(q);
         ASSERT_TRUE(t.eng().quitRequested());
       },
       false},
      {"a timed round closed by the window's close button at 31 s", "dolve-timed",
       [](Resume& t) {
         double start = t.eng().now() - 600;
         for (int i = 0; i < 4; ++i) t.move();
         t.game->wait(start + 31000 - t.eng().now());
         ASSERT_EQ(t.screen().round().timeLeft(), 30);
       },
       false},
      {"a speed round killed in level 3", "dolve-speed",
       [](Resume& t) {
         for (int i = 0; i < 30 && t.playing() && t.g().totalScore < 3; ++i) t.move();
         ASSERT_EQ(t.g().totalScore, 3) << "level 3";
         // A move of level 3, kept as it settled; the blocks shrink on until the kill.
         dolve::Round& r = t.screen().round();
         r.onSettled = [&t, &r, keep = r.onSettled] {
           t.settledScale = t.screen().board().imageScale;
           keep();
         };
         t.move();
         ASSERT_GT(t.settledScale, t.screen().board().imageScale);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(folder.path());
    std::filesystem::create_directories(folder.path());
    launch(c.scene);
    c.play(*this);
    dolve::Round& r = screen().round();
    Rows board = boardRows(screen());
    const int score = g().totalScore, movesLeft = r.movesLeft(), timeLeft = r.timeLeft(), levelPoints = r.levelPoints(),
              levelTarget = r.levelTarget(), paint = g().totalPaint, extend = g().totalExtend;
    const double imageScale = screen().board().imageScale, toTick = r.nextTickAt() - eng().now();
    const std::string generator = screen().board().generatorState();
    if (c.killed)
      kill();
    else
      close();

    launch("");
    EXPECT_EQ(testing_support::buttonsNamed(eng(), "CONTINUE").size(), 1u);
    pressButton("CONTINUE");
    game->wait(1500);
    ASSERT_EQ(current(), c.scene);
    dolve::Round& again = screen().round();
    EXPECT_TRUE(screen().paused());
    EXPECT_EQ(screen().pauseGroup().x, screen().layout().pauseMenuIn) << "its pause menu is up";
    EXPECT_EQ(boardRows(screen()), board);
    EXPECT_EQ(screen().board().generatorState(), generator) << "the same next blocks";
    EXPECT_EQ(g().totalScore, score);
    EXPECT_EQ(again.movesLeft(), movesLeft);
    EXPECT_EQ(again.timeLeft(), timeLeft);
    EXPECT_EQ(again.levelPoints(), levelPoints);
    EXPECT_EQ(again.levelTarget(), levelTarget);
    EXPECT_EQ(g().totalPaint, paint);
    EXPECT_EQ(g().totalExtend, extend);
    EXPECT_EQ(screen().board().imageScale, c.killed ? settledScale : imageScale);
    if (std::string(c.scene) == "dolve-timed") {
      // Kept at the close to the millisecond: the clock ticks from the moment the screen
      // opened as far off as the next tick was.
      double opened = eng().events().ofType("scene").back()["t"];
      double phase = std::fmod(again.nextTickAt() - opened - toTick, 1000);
      EXPECT_NEAR(phase, 0, 1e-6) << again.nextTickAt() << " " << opened << " " << toTick;
    }
  }
}

TEST_F(Resume, EveryFieldOfAKeptRoundComesBackAfterAResumeAndAClose) {
  // Each mode's kept round with every field away from a new round's value: resumed, then closed
  // at once from its pause menu, it is kept again as it was. Only the clock's phase moves on,
  // by the time the resumed screen was shown, as it does in a pause.
  auto base = [](const char* mode) {
    dolve::SavedRound r;
    r.mode = mode;
    r.rows = testing_support::tripleBoard;
    engine::Random generator;
    generator.seed(4242);
    generator.uniform(0, 1000);
    r.generator = generator.state();
    // Each field as far from a new round's as a round of the mode can have it: the others
    // stand at their start, as the mode never moves them.
    r.score = 250, r.bestCombo = 9, r.msToTick = 0;
    r.levelTarget = dolve::Round::firstLevelTarget, r.levelSeconds = 15;
    r.extendUsed = true, r.extendBonusGiven = true;  // the award comes at 200
    r.id = "0123456789abcdef";
    if (std::string(mode) == "moves") r.movesLeft = 7;
    if (std::string(mode) == "timed") r.timeLeft = 23;
    if (std::string(mode) == "speed") {
      r.score = 4, r.extendBonusGiven = false;  // level 4: its target is 8
      r.levelPoints = 3, r.levelTarget = 8, r.imageScale = 0.625;
    }
    // The record of the round so far: a tap, kept at frame 100 of a run before.
    dolve::RoundRecord record;
    record.build = dolve::buildName(), record.mode = mode;
    record.clockStart = record.startMs = 1'000'000;
    record.paint = record.extend = 2;
    for (auto [kind, frames] : {std::pair{engine::InputEvent::Kind::Began, 10}, {engine::InputEvent::Kind::Ended, 11}}) {
      engine::InputEvent e;
      e.kind = kind, e.frames = frames, e.time = engine::Clock::frameTimeOf(record.clockStart, frames);
      e.x = 100, e.y = 500;
      record.inputs.push_back(e);
    }
    record.endFrames = 100, record.endMs = engine::Clock::frameTimeOf(record.clockStart, 100);
    r.record = dolve::encodeRecord(record);
    return r;
  };
  struct Case {
    const char* what;
    dolve::SavedRound round;
  };
  std::vector<Case> cases = {{"moves", base("moves")},
                             {"timed, 437 ms to the next tick", base("timed")},
                             {"timed, kept as a tick went", base("timed")},
                             {"timed, kept as a tick fell due", base("timed")},
                             {"speed", base("speed")}};
  cases[1].round.msToTick = 437;
  cases[2].round.msToTick = 1000;
  cases[3].round.msToTick = 0;  // the tick falls behind the pause menu: lost, as in a pause
  cases[4].round.extendUsed = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(folder.path());
    std::filesystem::create_directories(folder.path());
    std::ofstream(folder.file(dolve::RecordsFile::fileName))
        << nlohmann::json{{"tutorialComplete", true}, {"round", dolve::RecordsFile::keptRound(dolve::toJson(c.round))}};
    launch("");
    pressButton("CONTINUE");
    game->wait(1500);
    ASSERT_TRUE(screen().paused());
    double shown = eng().events().ofType("scene").back()["t"];
    double closedAfter = eng().now() - shown;
    close();

    std::ifstream in(folder.file(dolve::RecordsFile::fileName));
    nlohmann::json again = nlohmann::json::parse(in, nullptr, false).value("round", nlohmann::json());
    ASSERT_TRUE(again.is_object());
    nlohmann::json expected = dolve::toJson(c.round);
    for (auto& [key, value] : expected.items()) {
      if (key == "msToTick" && c.round.mode == "timed") {
        // The ticks went on behind the pause menu from the moment the screen showed.
        double toTick = 1000 - std::fmod(1000 - c.round.msToTick + closedAfter, 1000);
        EXPECT_NEAR(again["round"][key].get<double>(), toTick, 1e-6) << key;
      } else if (key == "record") {
        // The record goes on: the run before kept where it was, this run resumed as it showed.
        auto before = dolve::decodeRecord(value.get<std::string>());
        auto after = dolve::decodeRecord(again["round"][key].get<std::string>());
        ASSERT_TRUE(before.record && after.record) << after.error;
        // The close is this run's one input.
        std::vector<engine::InputEvent>& inputs = after.record->inputs;
        ASSERT_EQ(inputs.size(), before.record->inputs.size() + 1);
        EXPECT_EQ(inputs.back().kind, engine::InputEvent::Kind::App);
        EXPECT_EQ(inputs.back().app, engine::AppEvent::Exiting);
        inputs.pop_back();
        ASSERT_EQ(after.record->resumes.size(), 1u);
        const dolve::RoundRecord::Resume& resume = after.record->resumes[0];
        EXPECT_EQ(resume.firstInput, before.record->inputs.size());
        EXPECT_EQ(resume.keptFrames, before.record->endFrames);
        EXPECT_EQ(resume.keptMs, before.record->endMs);
        EXPECT_EQ(resume.startMs, shown);
        EXPECT_EQ(after.record->endMs, shown + closedAfter);
        after.record->resumes.clear();
        after.record->endFrames = before.record->endFrames, after.record->endMs = before.record->endMs;
        after.record->score = before.record->score;
        EXPECT_EQ(*after.record, *before.record) << "the rest as it was";
      } else {
        EXPECT_EQ(again["round"][key], value) << key;
      }
    }

    // And as the player meets it: an extend used before the close stays used.
    launch("");
    continueRound();
    int stock = g().totalExtend;
    tapAt(screen().layout().extendButton());
    game->wait(100);
    EXPECT_EQ(screen().round().extendUsed(), true);
    EXPECT_EQ(g().totalExtend, c.round.extendUsed ? stock : stock - 1);
  }
}

TEST_F(Resume, ARoundKeptAndResumedAgainAndAgainReplaysToItsScore) {
  // Closed after three moves, killed after three more, then played to its end: one record of
  // three runs, which the replay takes only as it was played.
  std::string moves;
  for (const char* scene : {"dolve", "dolve-timed", "dolve-speed"}) {
    SCOPED_TRACE(scene);
    std::filesystem::remove_all(folder.path());
    std::filesystem::create_directories(folder.path());
    launch(scene);
    for (int i = 0; i < 3; ++i) move();
    close();
    launch("", 900000);
    continueRound();
    for (int i = 0; i < 3 && playing(); ++i) move();
    kill();
    launch("", 5'000'000);
    continueRound();
    for (int i = 0; i < 25 && playing(); ++i) move();
    // Then the player stops, and the round runs out by itself.
    for (int i = 0; i < 120 && current() == scene && !screen().round().ended(); ++i) game->wait(1000);
    int score = g().totalScore;
    ASSERT_FALSE(g().roundRecord.empty()) << "the resumed round has its record";
    dolve::Verdict v = dolve::verifyRecord(g().roundRecord, game->backend);
    EXPECT_TRUE(v.accepted) << v.error;
    EXPECT_EQ(v.score, score);
    ASSERT_TRUE(v.record);
    EXPECT_EQ(v.record->resumes.size(), 2u);
    if (std::string(scene) == "dolve") moves = g().roundRecord;
  }

  auto decoded = dolve::decodeRecord(moves);
  ASSERT_TRUE(decoded.record) << decoded.error;
  const dolve::RoundRecord honest = *decoded.record;
  struct Case {
    const char* what;
    std::function<void(dolve::RoundRecord&)> edit;
    const char* reason;  // a part of the refusal
  };
  const Case cases[] = {
      {"a paint more at the first resume", [](dolve::RoundRecord& r) { r.resumes[0].paint += 1; }, "stock at resume 1"},
      {"the first run kept a frame later",
       [](dolve::RoundRecord& r) {
         r.resumes[0].keptFrames += 1;
         r.resumes[0].keptMs = engine::Clock::frameTimeOf(r.clockStart, r.resumes[0].keptFrames);
       },
       "not kept where resume 1"},
      {"the second resume left out, its run played on the first's clock",
       [](dolve::RoundRecord& r) { r.resumes.pop_back(); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dolve::RoundRecord r = honest;
    c.edit(r);
    dolve::Verdict v = dolve::verifyRecord(dolve::encodeRecord(r), game->backend);
    EXPECT_FALSE(v.accepted);
    EXPECT_NE(v.error.find(c.reason), std::string::npos) << v.error;
  }
}

TEST_F(Resume, AResumedRoundIsWatchedRunAfterRunAsThePlayerSawIt) {
  // Closed after three moves and carried on on a narrower screen, killed after three more and
  // carried on again: watching the record shows each run as it was played, one straight after
  // the other, each fitted to the watcher's screen, and ends as the round did.
  for (const char* scene : {"dolve", "dolve-timed"}) {
    SCOPED_TRACE(scene);
    std::filesystem::remove_all(folder.path());
    std::filesystem::create_directories(folder.path());
    struct Moment {
      std::size_t run;
      double time;
      nlohmann::json objects;
    };
    std::vector<Moment> moments;
    auto moves = [&](std::size_t run, int n) {
      for (int i = 0; i < n && playing(); ++i) {
        move();
        moments.push_back({run, eng().now(), engine::dumpObjects(eng())});
      }
    };
    launchW = 640;
    launch(scene);
    moves(0, 3);
    close();
    launchW = 432;
    launch("", 900000);
    continueRound();
    moves(1, 3);
    kill();
    launchW = 640;
    launch("", 5'000'000);
    continueRound();
    moves(2, 25);
    for (int i = 0; i < 120 && current() == scene && !screen().round().ended(); ++i) game->wait(1000);
    const std::string record = g().roundRecord;
    auto decoded = dolve::decodeRecord(record);
    ASSERT_TRUE(decoded.record) << decoded.error;
    const dolve::RoundRecord& r = *decoded.record;
    ASSERT_EQ(r.resumes.size(), 2u);

    std::string error;
    std::unique_ptr<dolve::Watch> opened = dolve::Watch::open(record, eng(), error);
    ASSERT_TRUE(opened) << error;
    dolve::Watch& w = *opened;
    eng().showGuest(std::move(opened));
    for (const Moment& m : moments) {
      // A run ends where it was last kept, and the round where it ended: what the player saw
      // after that is not the round's.
      if (m.time >= (m.run < r.resumes.size() ? r.resumes[m.run].keptMs : r.endMs)) continue;
      // The watcher's time to the moment: what is left of each run before its own, then into it.
      double watched = 0, at = w.shown().now();
      for (std::size_t run = w.round().run(); run < m.run; ++run)
        watched += r.resumes[run].keptMs - at, at = r.resumes[run].startMs;
      game->wait(watched + m.time - at);
      ASSERT_EQ(w.round().run(), m.run);
      ASSERT_DOUBLE_EQ(w.shown().now(), m.time);
      // The round's objects, without the watch's own controls and finger (the stage's last group).
      nlohmann::json shown = engine::dumpObjects(w.shown());
      shown.erase(shown.end() - static_cast<std::ptrdiff_t>(1 + w.layer().count()), shown.end());
      ASSERT_TRUE(shown == m.objects) << "run " << m.run << " at " << m.time
                                      << " ms: " << nlohmann::json::diff(m.objects, shown).dump();
      // The narrower run centred in the watcher's screen, the others filling it.
      EXPECT_EQ(w.placement().tx, m.run == 1 ? (640 - 432) / 2 : 0);
    }
    for (int i = 0; i < 600 && !w.finished(); ++i) game->wait(1000);
    EXPECT_TRUE(w.finished());
    EXPECT_EQ(w.round().run(), 2u);
    EXPECT_EQ(w.round().globals().roundRecord, record) << "the watched round is the one played";
    eng().keyPressed({engine::Key::Escape});
    EXPECT_EQ(eng().guest(), nullptr);
  }
}

TEST_F(Resume, ARoundOfAModeAddedToTheTableIsOfferedToo) {
  std::vector<dolve::ModeRules> modes = dolve::allModes();
  dolve::ModeRules row = *dolve::modeNamed("moves");
  row.mode = "short", row.scene = "dolve-short", row.resultsScene = "gamescore-short";
  row.menu.label = "SHORT MODE";
  modes.push_back(row);
  launch(row.scene, 7000, modes);
  move();
  close();
  ASSERT_TRUE(kept());
  launch("menu", 7000, modes);
  EXPECT_EQ(testing_support::buttonsNamed(eng(), "CONTINUE").size(), 1u) << "the kept round is offered";
  EXPECT_TRUE(kept()) << "and not set aside";
  continueRound();
  EXPECT_EQ(current(), row.scene);
}

TEST_F(Resume, TheRoundsEndQuitAndRestartForgetTheKeptRound) {
  struct Case {
    const char* what;
    std::function<void(Resume&)> act;
  };
  const Case cases[] = {
      {"QUIT",
       [](Resume& t) {
         t.tapAt(t.screen().layout().pauseButton());
         t.game->wait(600);
         t.tapAt(t.screen().layout().pauseMenu(2));
       }},
      {"RESTART",
       [](Resume& t) {
         t.tapAt(t.screen().layout().pauseButton());
         t.game->wait(600);
         t.tapAt(t.screen().layout().pauseMenu(1));
       }},
      {"the round's end", [](Resume& t) { t.playToTheEnd(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    launch("dolve");
    move();
    ASSERT_TRUE(kept());
    c.act(*this);
    game->wait(700);
    EXPECT_FALSE(kept());
    kill();  // so that nothing keeps the round RESTART opened
    launch("");
    EXPECT_TRUE(testing_support::buttonsNamed(eng(), "CONTINUE").empty());
    EXPECT_EQ(testing_support::buttonsNamed(eng(), "MOVES MODE").size(), 1u);
  }
}

TEST_F(Resume, ARoundLeftBetweenItsEndAndItsResultsKeepsItsResultOnce) {
  // The results open a moment after the end (longer after a dead board's band): a window closed,
  // a phone's game put in the background, or a game killed, in that moment must not lose the
  // round just played.
  struct Case {
    const char* what;
    const char* scene;
    std::optional<engine::AppEvent> leave;  // none: killed, no word to the game
  };
  const Case cases[] = {
      {"moves, the window closed just after the last move", "dolve", engine::AppEvent::Exiting},
      {"timed, the window closed just as the time ran out", "dolve-timed", engine::AppEvent::Exiting},
      {"moves, put in the background just after the last move, then back", "dolve", engine::AppEvent::Suspended},
      {"moves, killed just after the last move", "dolve", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(folder.path());
    std::filesystem::create_directories(folder.path());
    launch(c.scene);
    if (std::string(c.scene) == "dolve") {
      // Moves until the last one, whose end is not waited for.
      while (playing() && screen().round().movesLeft() > 1) move();
      for (int i = 0; i < 30 && !screen().round().ended(); ++i) {
        auto [at, drag] = testing_support::simpleMove(screen().board().grid());
        if (drag) {
          move();
          continue;
        }
        tapCell(at.col, at.row);
        if (!screen().round().ended()) game->wait(700);
      }
    } else {
      move();
      while (!screen().round().ended()) game->frame();
    }
    ASSERT_TRUE(screen().round().ended());
    ASSERT_EQ(current(), c.scene) << "the results are not open yet";
    const int score = g().totalScore;
    ASSERT_GT(score, 0);
    const char* best = std::string(c.scene) == "dolve" ? "highscore" : "timedscore";

    if (!c.leave) {
      // Nothing could be counted: the round is offered again as its last settled move left it,
      // and played on it ends as it did.
      kill();
      launch("");
      EXPECT_EQ(game->storedRecords()["gamesPlayed"], 0);
      continueRound();
      EXPECT_EQ(screen().round().movesLeft(), 1);
      EXPECT_EQ(playToTheEnd(), score);
      EXPECT_EQ(game->storedRecords()["gamesPlayed"], 1);
      EXPECT_EQ(game->storedRecords()[best], score);
      EXPECT_FALSE(kept());
      continue;
    }
    eng().appEvent(*c.leave);
    if (c.leave == engine::AppEvent::Exiting) {
      game.reset();
      launch("");
      nlohmann::json records = game->storedRecords();
      EXPECT_EQ(records["gamesPlayed"], 1);
      EXPECT_EQ(records[best], score);
      EXPECT_FALSE(kept());
      EXPECT_TRUE(testing_support::buttonsNamed(eng(), "CONTINUE").empty());
    } else {
      // The system ends the game in the background: what it had saved by then is what remains.
      nlohmann::json saved = game->storedRecords();
      EXPECT_EQ(saved["gamesPlayed"], 1);
      EXPECT_EQ(saved[best], score);
      // Or the player comes back: the results follow as usual, the round counted once.
      eng().appEvent(engine::AppEvent::Resumed);
      game->wait(6000);
      EXPECT_NE(current().rfind("dolve", 0), 0u) << current();
      EXPECT_EQ(game->storedRecords()["gamesPlayed"], 1);
      EXPECT_EQ(g().gamesPlayed, 1);
    }
  }
}

TEST_F(Resume, AKeptRoundThatCannotBeResumedIsSetAsideWithOneWarning) {
  launch("dolve");
  move();
  close();
  std::ifstream in(folder.file(dolve::RecordsFile::fileName));
  const nlohmann::json records = nlohmann::json::parse(in);
  in.close();
  const nlohmann::json good = records["round"];
  auto with = [&](const char* key, nlohmann::json value) {
    nlohmann::json j = good;
    j["round"][key] = std::move(value);
    return j.dump();
  };
  // The generator with one word replaced, and with every word of its state zero.
  auto words = [&] {
    std::vector<std::string> out;
    std::istringstream in(good["round"]["generator"].get<std::string>());
    for (std::string w; in >> w;) out.push_back(w);
    return out;
  };
  auto joined = [](const std::vector<std::string>& w) {
    std::string out;
    for (const std::string& x : w) out += (out.empty() ? "" : " ") + x;
    return out;
  };
  auto withWord = [&](std::size_t i, const std::string& word) {
    std::vector<std::string> w = words();
    w.at(i) = word;
    return with("generator", joined(w));
  };
  auto zeros = [&] {
    std::vector<std::string> w = words();
    for (std::size_t i = 0; i < 624; ++i) w.at(i) = "0";
    return with("generator", joined(w));
  };
  // A speed round at a level, otherwise as the game would keep one there.
  auto speed = [&](int level) {
    nlohmann::json j = good;
    nlohmann::json& r = j["round"];
    r["mode"] = "speed", r["score"] = level, r["levelTarget"] = 5 + level - 1, r["levelPoints"] = 0;
    r["movesLeft"] = 0, r["timeLeft"] = 0, r["extendBonusGiven"] = level >= 200;
    return j.dump();
  };
  struct Case {
    const char* what;
    std::string text;
    bool oldFile;  // a round.json of the releases that kept it apart, beside their records
  };
  const Case cases[] = {
      {"not JSON", "{\"release\": ", true},
      {"not a kept round", "[1, 2, 3]", false},
      {"not a kept round, in round.json", "[1, 2, 3]", true},
      {"another release's",
       [&] {
         nlohmann::json j = good;
         j["release"] = "0.9.0";
         return j.dump();
       }(),
       false},
      {"a board of the wrong size", with("board", nlohmann::json::array({"RRRRRR"})), false},
      {"a cell of no colour",
       with("board", nlohmann::json::array({"RRRRRX", "RRRRRR", "RRRRRR", "RRRRRR", "RRRRRR", "RRRRRR", "RRRRRR"})),
       false},
      {"an unknown mode", with("mode", "zen"), false},
      {"a generator that is no generator", with("generator", "12 34"), false},
      {"moves of the wrong type", with("movesLeft", "15"), true},
      // What the game never writes.
      {"a round that never ends: no move left", with("movesLeft", 0), false},
      {"more moves left than a round has", with("movesLeft", 21), false},
      {"a score one move never reaches", with("score", 199), false},
      {"a score of a thousand million", with("score", 1000000000), false},
      {"the extend award given below 200", with("extendBonusGiven", true), false},
      {"a moves round relabelled speed", with("mode", "speed"), false},
      {"a moves round relabelled timed", with("mode", "timed"), false},
      {"a level of a thousand million seconds", with("levelSeconds", 1e9), false},
      {"a speed round at a level its time never reaches", speed(100000), false},
      {"a generator word above 2^32", withWord(0, "4294967296"), false},
      {"a negative generator word", withWord(0, "-1"), false},
      {"a generator of zeros", zeros(), false},
  };
  auto clear = [&] {
    for (auto& entry : std::filesystem::directory_iterator(folder.path()))
      if (entry.path().filename().string().rfind("round.json", 0) == 0) std::filesystem::remove(entry.path());
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear();
    nlohmann::json stored = records;
    if (c.oldFile) {
      stored.erase("round");
      stored["version"] = 17;
      std::ofstream(folder.file(dolve::RecordsFile::oldRoundFileName)) << c.text;
    } else {
      stored["round"] = nlohmann::json::parse(c.text);
    }
    std::ofstream(folder.file(dolve::RecordsFile::fileName)) << stored.dump();
    launch("");
    EXPECT_TRUE(testing_support::buttonsNamed(eng(), "CONTINUE").empty());
    EXPECT_FALSE(kept());
    EXPECT_FALSE(std::filesystem::exists(folder.file(dolve::RecordsFile::oldRoundFileName)));
    EXPECT_TRUE(std::filesystem::exists(folder.file("round.json.bad")));
    std::string said = game->warnings.str();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("round.json"), std::string::npos) << said;
    // The menu built again says nothing more.
    eng().scenes().open("settings");
    game->wait(700);
    eng().scenes().open("menu");
    game->wait(700);
    EXPECT_EQ(game->warnings.str(), said);
  }
  // A speed round built so at a level its time reaches is one the game could have kept.
  clear();
  {
    nlohmann::json stored = records;
    stored["round"] = nlohmann::json::parse(speed(3));
    std::ofstream(folder.file(dolve::RecordsFile::fileName)) << stored.dump();
    launch("");
    EXPECT_EQ(testing_support::buttonsNamed(eng(), "CONTINUE").size(), 1u) << game->warnings.str();
  }
  // The kept round itself resumes, from the records and from a round.json beside records of
  // before: taken into the records, and the file removed once they are saved.
  for (bool oldFile : {false, true}) {
    SCOPED_TRACE(oldFile ? "from round.json" : "from the records");
    clear();
    nlohmann::json stored = records;
    if (oldFile) {
      stored.erase("round");
      stored["version"] = 17;
      std::ofstream(folder.file(dolve::RecordsFile::oldRoundFileName)) << good.dump();
    }
    std::ofstream(folder.file(dolve::RecordsFile::fileName)) << stored.dump();
    launch("");
    EXPECT_TRUE(kept());
    EXPECT_FALSE(std::filesystem::exists(folder.file(dolve::RecordsFile::oldRoundFileName)));
    EXPECT_TRUE(game->warnings.str().empty()) << game->warnings.str();
    continueRound();
  }
}

TEST_F(Resume, ARoundFileBesideRecordsThatHoldTheirRoundIsNeverOfferedAgain) {
  // A round.json that could not be removed once the records took it in (a file the game may not
  // remove) must not come back as a round once the records have counted it.
  launch("dolve");
  move();
  close();
  std::ifstream in(folder.file(dolve::RecordsFile::fileName));
  nlohmann::json records = nlohmann::json::parse(in);
  in.close();
  std::ofstream(folder.file(dolve::RecordsFile::oldRoundFileName)) << records["round"].dump();
  records.erase("round");
  std::ofstream(folder.file(dolve::RecordsFile::fileName)) << records.dump();
  launch("");
  EXPECT_TRUE(testing_support::buttonsNamed(eng(), "CONTINUE").empty());
  EXPECT_FALSE(std::filesystem::exists(folder.file(dolve::RecordsFile::oldRoundFileName))) << "removed";
}

}  // namespace
