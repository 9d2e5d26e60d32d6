// The records and the kept round after a kill at any write of a round's life, a close at any
// moment of a move, and saves that fail: whatever the folder holds then, the round carried on
// from it (or not offered, when it was counted) ends with the same records as the round played
// straight through. Nothing is counted twice, lost or gained.
//
// The round: a kept moves round three moves from its end, 190 points, on a board whose ten
// reds earn a paint and, past 200 points, an extend; the extend is then used, a block painted,
// and the simple player plays on to the end (the round's end also earns the 25-games award).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/local/sqlite_profile.h"
#include "tests/support/board_fixture.h"
#include "tests/support/round_probe.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/simple_player.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Files = std::map<std::string, std::string>;  // the folder's saved files, by name

// Ten reds in the top-left corner; the rest in runs too short to clear.
const std::vector<std::string> tenReds = {
    "RRRRRG", "RRRRRB", "GBYOPG", "BYOPGB", "YOPGBY", "OPGBYO", "PGBYOP",
};

std::string readText(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

/// The records and kept-round files of a folder (not the lock, the analytics or the profile).
Files savedFiles(const std::string& folder) {
  Files out;
  for (auto& e : fs::directory_iterator(folder)) {
    std::string name = e.path().filename().string();
    if (name.rfind("records.json", 0) == 0 || name.rfind("round.json", 0) == 0) out[name] = readText(e.path());
  }
  return out;
}

void writeFiles(const std::string& folder, const Files& files) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (auto& [name, text] : files) std::ofstream(folder + "/" + name) << text;
}

/// The kept round as the files hold it, wherever they keep it; null when none is kept.
json keptRound(const Files& files) {
  auto decoded = [&](const char* name) {
    auto it = files.find(name);
    return it == files.end() ? json() : json::parse(it->second, nullptr, false);
  };
  json round = decoded("round.json");
  if (round.is_object() && round.contains("round")) return round["round"];
  json records = decoded("records.json");
  if (records.is_object() && records.contains("round") && records["round"].is_object())
    return records["round"].value("round", json());
  return json();
}

/// What a finished round counts: games, bests, the stock and every achievement.
json counted(const Files& files) {
  json r = json::parse(files.at("records.json"));
  json out;
  for (const char* key : {"gamesPlayed", "highscore", "paintItems", "extendItems", "games25", "score100", "score200",
                          "combo5", "combo10"})
    out[key] = r.value(key, json());
  return out;
}

class Saves : public ::testing::Test {
 public:
  void launch(const std::string& firstScene) {
    game.reset();
    testing_support::HarnessOptions o;
    o.dataDir = folder.path();
    o.firstScene = firstScene;
    o.startMs = 7000;
    game = std::make_unique<testing_support::GameHarness>(o);
    game->start();
    game->wait(600);
  }
  void close() {
    game->engine->appEvent(engine::AppEvent::Exiting);
    game.reset();
  }

  engine::Engine& eng() { return *game->engine; }
  dolve::Globals& g() { return game->globals; }
  std::string current() { return eng().scenes().currentName(); }
  dolve::GameScreen& screen() { return *static_cast<dolve::GameScreen*>(eng().scenes().current()); }
  void tapAt(dolve::Point p) { game->tap(p.x, p.y); }
  void tapCell(int col, int row) { tapAt(testing_support::cellPoint(screen(), g(), col, row)); }
  bool playing() { return current() == "dolve" && !screen().round().ended(); }
  bool offered() { return testing_support::buttonsNamed(eng(), "CONTINUE").size() == 1; }

  /// The folder the walks start from: the round described above, kept when the window closed.
  Files startingFolder() {
    fs::create_directories(folder.path());
    std::ofstream(folder.file("records.json")) << R"({"tutorialComplete": true})";
    launch("dolve");
    testing_support::setBoard(screen(), tenReds);
    g().totalScore = 190;
    dolve::RoundProbe::setMovesLeft(screen().round(), 3);
    close();
    json records = json::parse(readText(folder.file("records.json")));
    records["gamesPlayed"] = 24, records["paintItems"] = 0, records["extendItems"] = 0, records["highscore"] = 100;
    records["firstgame"] = true;
    std::ofstream(folder.file("records.json")) << records.dump();
    Files files = savedFiles(folder.path());
    EXPECT_FALSE(keptRound(files).is_null()) << "the round is kept";
    return files;
  }

  /// Move k of the round (from 1): the ten reds, the extend, a paint, then the simple player's.
  void play(int k) {
    ASSERT_TRUE(playing());
    const dolve::GameLayout& layout = screen().layout();
    if (k == 1) {
      tapCell(0, 0);
    } else if (k == 2) {
      tapAt(layout.extendButton());
    } else if (k == 3) {
      tapAt(layout.paintButton());
      game->wait(600);
      tapAt(layout.swatch(0));
      dolve::Cell at = paintTarget();
      tapCell(at.col, at.row);
    } else {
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
    }
    game->wait(700);
  }
  /// The block the paint of move 3 changes: the first, in reading order, of another colour
  /// than the palette's first.
  dolve::Cell paintTarget() {
    std::string colour = screen().bar().swatches[0]->data<dolve::Swatch>()->colorname;
    dolve::Grid grid = screen().board().grid();
    for (int row = 0; row < grid.rows(); ++row)
      for (int col = 0; col < grid.cols(); ++col)
        if (dolve::colorName(grid.at({col, row})) != colour) return {col, row};
    return {0, 0};
  }
  /// Taps the button of that label that stands on the screen.
  void tapButton(const std::string& label) {
    for (engine::Button* b : testing_support::buttonsNamed(eng(), label)) {
      engine::Placement p = engine::placementOf(*b);
      if (p.tx > 0 && p.tx < g().w) return game->tap(static_cast<float>(p.tx), static_cast<float>(p.ty));
    }
    ADD_FAILURE() << "no " << label << " on the screen";
  }
  /// The pause menu's RESUME of a round that CONTINUE opened.
  void resumeRound() {
    ASSERT_TRUE(offered());
    auto found = testing_support::buttonsNamed(eng(), "CONTINUE");
    engine::Placement p = engine::placementOf(*found.front());
    game->tap(static_cast<float>(p.tx), static_cast<float>(p.ty));
    game->wait(1500);
    ASSERT_EQ(current(), "dolve");
    tapAt(screen().layout().pauseMenu(0));
    game->wait(600);
  }
  /// Plays moves from `from` on to the round's end and waits for its results.
  void playOn(int from) {
    for (int k = from; k < from + 60 && playing(); ++k) play(k);
    ASSERT_FALSE(playing());
    game->wait(8000);
  }

  /// From here on, the folder as it stands before each of the game's writes goes to beforeWrite.
  void recordFolderBeforeEachWrite() {
    eng().storage().setGate([this](const std::string&) {
      beforeWrite.push_back(savedFiles(folder.path()));
      return true;
    });
  }
  /// The folder as it stood before write w, launched on as after a kill there.
  void relaunchKilledBefore(std::size_t w) {
    writeFiles(folder.path(), beforeWrite[w]);
    launch("");
  }
  /// Where the kept round stands among the rounds kept between moves; their count if nowhere.
  static std::size_t keptAt(const std::vector<json>& keptAfter, const json& kept) {
    return static_cast<std::size_t>(std::find(keptAfter.begin(), keptAfter.end(), kept) - keptAfter.begin());
  }

  /// The records as a round resumed from `start` and played straight through counts it.
  json countedPlayedThrough(const Files& start) {
    writeFiles(folder.path(), start);
    launch("");
    resumeRound();
    playOn(1);
    return counted(savedFiles(folder.path()));
  }

  testing_support::TempDir folder;
  std::unique_ptr<testing_support::GameHarness> game;
  std::vector<Files> beforeWrite;
};

TEST_F(Saves, AKillBeforeAnyWriteOfARoundLeavesWhatTheRoundPlayedThroughCounts) {
  const Files start = startingFolder();

  // Played straight through, with the folder as it stood before each write, and the round
  // kept after each move.
  std::vector<json> keptAfter = {keptRound(start)};
  writeFiles(folder.path(), start);
  launch("");
  recordFolderBeforeEachWrite();
  resumeRound();
  for (int k = 1; k < 40 && playing(); ++k) {
    play(k);
    keptAfter.push_back(keptRound(savedFiles(folder.path())));
  }
  game->wait(8000);
  ASSERT_NE(current(), "dolve");
  eng().storage().setGate({});
  const json through = counted(savedFiles(folder.path()));
  ASSERT_EQ(through["gamesPlayed"], 25);
  ASSERT_EQ(through["games25"], true);
  ASSERT_GT(beforeWrite.size(), 4u);

  for (std::size_t w = 0; w < beforeWrite.size(); ++w) {
    SCOPED_TRACE("killed before write " + std::to_string(w + 1) + " of " + std::to_string(beforeWrite.size()));
    relaunchKilledBefore(w);
    if (offered()) {
      json kept = keptRound(savedFiles(folder.path()));
      std::size_t at = keptAt(keptAfter, kept);
      ASSERT_LT(at, keptAfter.size()) << "the kept round is one the round stood at between moves: " << kept.dump();
      resumeRound();
      playOn(static_cast<int>(at) + 1);
    }
    game.reset();
    EXPECT_EQ(counted(savedFiles(folder.path())), through);
    EXPECT_TRUE(keptRound(savedFiles(folder.path())).is_null()) << "the counted round is kept no more";
  }
}

// The walk above starts from a kept round; this one from the menu, so the writes of a round's
// first moments (its start, its first keep) are walked too.
TEST_F(Saves, AKillBeforeAnyWriteOfAFreshRoundCountsItOnceOrNotAtAll) {
  fs::create_directories(folder.path());
  std::ofstream(folder.file("records.json"))
      << R"({"tutorialComplete": true, "gamesPlayed": 24, "highscore": 100, "firstgame": true})";
  json before;

  std::vector<json> keptAfter;
  launch("");
  // As the game left them at its start: the stock it gives a new player, unchanged by a round.
  before = counted(savedFiles(folder.path()));
  recordFolderBeforeEachWrite();
  tapButton("MOVES MODE");
  game->wait(600);
  tapButton("PLAY");
  game->wait(1500);
  ASSERT_TRUE(playing());
  keptAfter.push_back(keptRound(savedFiles(folder.path())));
  for (int k = 0; k < 60 && playing(); ++k) {
    play(4);  // the simple player's moves
    keptAfter.push_back(keptRound(savedFiles(folder.path())));
  }
  game->wait(8000);
  ASSERT_NE(current(), "dolve");
  eng().storage().setGate({});
  const json through = counted(savedFiles(folder.path()));
  ASSERT_EQ(through["gamesPlayed"], 25);
  ASSERT_GT(beforeWrite.size(), 3u);

  for (std::size_t w = 0; w < beforeWrite.size(); ++w) {
    SCOPED_TRACE("killed before write " + std::to_string(w + 1) + " of " + std::to_string(beforeWrite.size()));
    relaunchKilledBefore(w);
    if (offered()) {
      json kept = keptRound(savedFiles(folder.path()));
      EXPECT_LT(keptAt(keptAfter, kept), keptAfter.size())
          << "the kept round is one the round stood at between moves: " << kept.dump();
      resumeRound();
      playOn(4);  // the simple player's moves to the end
      game.reset();
      EXPECT_EQ(counted(savedFiles(folder.path())), through);
    } else {
      // Killed before anything of the round was kept, it never began; after it was counted, it
      // counts once.
      game.reset();
      json now = counted(savedFiles(folder.path()));
      EXPECT_TRUE(now == before || now == through) << now.dump();
    }
    EXPECT_TRUE(keptRound(savedFiles(folder.path())).is_null()) << "the counted round is kept no more";
  }
}

TEST_F(Saves, AWindowClosedAtAnyMomentOfAMoveKeepsTheStockAndTheBoardTogether) {
  const Files start = startingFolder();
  const json through = countedPlayedThrough(start);

  struct Case {
    int move;   // closed during this move
    double ms;  // this long after the finger was lifted
  };
  const Case cases[] = {{1, 0}, {1, 2}, {1, 20}, {1, 60}, {1, 400}, {2, 0}, {2, 20}, {3, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE("closed " + std::to_string(c.ms) + " ms into move " + std::to_string(c.move));
    writeFiles(folder.path(), start);
    launch("");
    resumeRound();
    for (int k = 1; k < c.move; ++k) play(k);
    dolve::Round& round = screen().round();
    int movesBefore = round.movesLeft();
    // The move, up to the lifted finger.
    if (c.move == 1) {
      dolve::Point p = testing_support::cellPoint(screen(), g(), 0, 0);
      eng().touchBegan(p.x, p.y);
      game->frame();
      eng().touchEnded(p.x, p.y);
    } else if (c.move == 2) {
      dolve::Point p = screen().layout().extendButton();
      eng().touchBegan(p.x, p.y);
      game->frame();
      eng().touchEnded(p.x, p.y);
    } else {
      tapAt(screen().layout().paintButton());
      game->wait(600);
      tapAt(screen().layout().swatch(0));
      dolve::Cell at = paintTarget();
      dolve::Point p = testing_support::cellPoint(screen(), g(), at.col, at.row);
      eng().touchBegan(p.x, p.y);
      game->frame();
      eng().touchEnded(p.x, p.y);
    }
    if (c.ms > 0) game->wait(c.ms);
    bool moved = round.movesLeft() != movesBefore;
    close();

    launch("");
    ASSERT_TRUE(offered());
    json kept = keptRound(savedFiles(folder.path()));
    resumeRound();
    // Carried on from the move's outcome, or from before it when it had not begun.
    int movesKept = screen().round().movesLeft();
    EXPECT_TRUE(movesKept == movesBefore || moved) << "moves " << movesKept << " kept, " << movesBefore << " before";
    playOn(movesKept == movesBefore ? c.move : c.move + 1);
    game.reset();
    EXPECT_EQ(counted(savedFiles(folder.path())), through) << kept.dump();
  }
}

TEST_F(Saves, ASaveThatFailsIsTriedAgainUntilItWorksOrThePlayerQuits) {
  const Files start = startingFolder();
  const json through = countedPlayedThrough(start);

  auto lines = [](const std::string& said, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = said.find(part); at != std::string::npos; at = said.find(part, at + 1)) ++n;
    return n;
  };
  for (bool freed : {true, false}) {
    SCOPED_TRACE(freed ? "space freed on the results screen, then the quit" : "the disk full until the quit");
    writeFiles(folder.path(), start);
    launch("");
    resumeRound();
    play(1), play(2), play(3);
    // The disk fills up before the last moves: every save of the records fails from here on.
    bool full = true;
    eng().storage().setGate([&](const std::string& name) { return !full || name != "records.json"; });
    playOn(4);
    ASSERT_NE(current(), "dolve");
    EXPECT_EQ(g().gamesPlayed, 25) << "counted in memory";
    if (freed) {
      full = false;
      game->wait(3000);
      EXPECT_EQ(counted(savedFiles(folder.path())), through) << "saved once it works again, before any quit";
    }
    eng().appEvent(engine::AppEvent::Exiting);
    std::string said = game->warnings.str();
    game.reset();
    EXPECT_EQ(lines(said, "could not save"), 1u) << said;
    EXPECT_EQ(lines(said, "saved again"), freed ? 1u : 0u) << said;
    EXPECT_EQ(lines(said, "lost"), freed ? 0u : 1u) << "said once at the quit: " << said;

    launch("");
    if (freed) {
      EXPECT_EQ(counted(savedFiles(folder.path())), through);
      EXPECT_FALSE(offered());
    } else {
      // What stood before the saves failed: the round as its last saved move left it.
      ASSERT_TRUE(offered());
      resumeRound();
      playOn(4);
      EXPECT_EQ(counted(savedFiles(folder.path())), through);
    }
  }
}

TEST_F(Saves, ARoundEndedAgainAfterAKillBeforeItWasCountedHasOneScore) {
  // The round's end puts its score on the local board, then counts the round in the records.
  // Killed or closed between the two (the records' write failing till then, as on a full disk),
  // the round is still kept and its score already on the board: carried on, it ends again, and
  // the board holds one score of it, as the records count one game.
  const Files start = startingFolder();
  const json through = countedPlayedThrough(start);
  const std::string board = dolve::modeNamed("moves")->leaderboard.id;
  game.reset();
  // The board's scores in the folder's profile.
  auto scores = [&] {
    std::ostringstream warnings;
    engine::SqliteProfile profile(folder.path(), "tester", warnings);
    return profile.best(board, 1000);
  };
  const std::vector<engine::ScoreEntry> once = scores();
  ASSERT_EQ(once.size(), 1u) << "the round played straight through has one score";

  struct Case {
    const char* what;
    double failingMs;  ///< how long the records' write fails after the round's end
    bool works;        ///< then works again before the game goes
    bool closed;       ///< the window closed (else the process killed)
  };
  const Case cases[] = {
      {"killed as the count fails", 0, false, false},
      {"killed after the count failed for five seconds", 5000, false, false},
      {"closed while the count fails", 2000, false, true},
      {"killed once the count worked on a later try", 2000, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFiles(folder.path(), start);
    launch("");
    resumeRound();
    play(1), play(2), play(3);
    bool failing = true;
    eng().storage().setGate([&](const std::string& name) { return !failing || name != "records.json"; });
    for (int k = 4; k < 40 && playing(); ++k) play(k);
    ASSERT_FALSE(playing());
    game->wait(3000 + c.failingMs);  // the end's delay, then its evaluation
    ASSERT_EQ(scores().size(), 1u) << "the score is on the board before the count";
    if (c.works) {
      failing = false;
      game->wait(1500);
    }
    if (c.closed) eng().appEvent(engine::AppEvent::Exiting);
    game.reset();

    launch("");
    EXPECT_EQ(offered(), !c.works) << "the round is kept until it is counted";
    if (offered()) {
      resumeRound();
      playOn(4);
    }
    game.reset();
    EXPECT_EQ(counted(savedFiles(folder.path())), through);
    std::vector<engine::ScoreEntry> now = scores();
    ASSERT_EQ(now.size(), 1u) << "one score of the round";
    EXPECT_EQ(now[0].value, once[0].value);
  }
}

}  // namespace
