// A round's record, played again, gives the round's score; an edited one does not replay.

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>

#include "app/achievements.h"
#include "app/round_record.h"
#include "board/grid.h"
#include "engine/dump.h"
#include "scenes/endgame.h"
#include "scenes/verify.h"
#include "scenes/watch.h"
#include "tests/support/fake_services.h"
#include "tests/support/game_screen_fixture.h"
#include "tests/support/simple_player.h"
#include "tests/support/temp_dir.h"

namespace {

using dolve::RoundRecord;
using Kind = engine::InputEvent::Kind;

class Verify : public testing_support::GameScreenTest {
 protected:
  // Left empty, since play() starts its own game with the options it needs.
  void SetUp() override {}

  struct Played {
    std::string record;
    int score = 0;
    dolve::Grid first{0, 0};  ///< the board as the round began
  };

  /// The phone the rounds are played on.
  engine::Platform platform = engine::Platform::Other;

  /// What may happen before a move: a pause, a lost focus, a drag with many moves a frame.
  using Extra = std::function<void(int move)>;

  /// Plays a round on scene as the simple player does, to its end. Taps land one unit inside
  /// a block's left edge, so a touch moved one unit to the left misses it. After maxMoves the
  /// player stops and the round runs out by itself.
  /// A round on a ticket is opened once the game has started, from services that hand it out.
  Played play(const std::string& scene, int maxMoves, const Extra& extra = nullptr,
              std::optional<engine::Ticket> ticket = std::nullopt, double startMs = 1'766'000'000'000) {
    testing_support::HarnessOptions o;
    o.platform = platform;
    o.firstScene = ticket ? "blank" : scene;
    o.startMs = startMs;  // a wall-clock start, as a window's
    startGame(o);
    if (ticket) {
      auto services = std::make_unique<testing_support::FakeServices>();
      services->tickets = {*ticket};
      g().services = std::move(services);
      eng().scenes().open(scene);
      game->wait(600);
    }
    dolve::Grid first = board().grid();
    for (int move = 0; move < maxMoves && !round().ended(); ++move) {
      if (extra) extra(move);
      if (round().ended()) break;
      auto [at, drag] = testing_support::simpleMove(board().grid());
      if (drag)
        dragCell(at.col, at.row, g().spacing, 0);
      else
        edgeTap(at.col, at.row);
      settle();
    }
    for (int i = 0; i < 120 && !round().ended(); ++i) game->wait(1000);
    EXPECT_TRUE(round().ended()) << scene << ": the round ran out";
    EXPECT_FALSE(g().roundRecord.empty()) << scene << ": the round's end completed its record";
    return {g().roundRecord, g().totalScore, first};
  }

  // Half of the 63.36 units is 31.68, so the tap lands 0.68 units inside the edge. Moved one unit
  // further left it is 32 from the centre and misses, which the test of edited records relies on.
  void edgeTap(int col, int row) {
    testing_support::Point p = cell(col, row);
    // A block is 72 x 0.88 = 63.36 units wide: 31 units left of its centre is still on it.
    game->tap(p.x - 31, p.y);
  }

  // Borrows the backend of the current game, so a round must have been played first.
  dolve::Verdict verify(const std::string& text) { return dolve::verifyRecord(text, game->backend); }

  /// An input at the moment of the record's first touch.
  static engine::InputEvent at(const RoundRecord& r, Kind kind, float x, float y) {
    engine::InputEvent e = r.inputs[firstTouch(r).first];
    e.kind = kind, e.x = x, e.y = y;
    return e;
  }
  /// The record with inputs put just before its first touch.
  static RoundRecord withBefore(RoundRecord r, const std::vector<engine::InputEvent>& inputs) {
    r.inputs.insert(r.inputs.begin() + static_cast<std::ptrdiff_t>(firstTouch(r).first), inputs.begin(), inputs.end());
    return r;
  }

  static RoundRecord read(const std::string& text) {
    auto d = dolve::decodeRecord(text);
    EXPECT_TRUE(d.record) << d.error;
    // A text that does not decode fails the test above, and an empty record stands in so that
    // nothing missing is dereferenced.
    return d.record.value_or(RoundRecord{});
  }

  /// The first touch (its phases from Began to Ended) and where it ends in the inputs.
  static std::pair<std::size_t, std::size_t> firstTouch(const RoundRecord& r) {
    // Both indices are inclusive. The record must hold a complete touch: without one they equal
    // the number of inputs and point past the last.
    std::size_t began = 0;
    while (began < r.inputs.size() && r.inputs[began].kind != Kind::Began) ++began;
    std::size_t ended = began;
    while (ended < r.inputs.size() && r.inputs[ended].kind != Kind::Ended) ++ended;
    return {began, ended};
  }
};

TEST_F(Verify, AnHonestRoundOfEveryModeReplaysToItsScore) {
  struct Case {
    const char* name;
    const char* scene;
    int maxMoves;
    Extra extra;
    std::size_t resizes = 0;  ///< the record holds them, and the replay makes them
  };
  auto pauseByKeys = [this](int move) {
    if (move != 4) return;
    eng().keyPressed({engine::Key::P});
    game->wait(900);
    eng().keyPressed({engine::Key::Space});
    game->wait(600);
  };
  auto leaveTheWindow = [this](int move) {
    if (move != 3) return;
    eng().appEvent(engine::AppEvent::FocusLost);
    eng().appEvent(engine::AppEvent::Suspended);
    eng().appEvent(engine::AppEvent::Resumed);
    game->wait(700);
    press(pauseMenuButton(0));  // RESUME
    game->wait(600);
  };
  auto fastMouse = [this](int move) {
    // A drag reported three times a frame that goes down first, which locks it to its column,
    // then right over a neighbour it would mix with: only the moves of each frame's end may
    // be left out, or the replay mixes the two.
    if (move != 2) return;
    dolve::Grid grid = board().grid();
    std::optional<dolve::Cell> mix;
    for (int row = 0; row < grid.rows() && !mix; ++row)
      for (int col = 0; col + 1 < grid.cols() && !mix; ++col)
        if (dolve::mixAt(grid, {col, row}, {col + 1, row})) mix = dolve::Cell{col, row};
    ASSERT_TRUE(mix) << "a board with a mix on it";
    testing_support::Point p = cell(mix->col, mix->row);
    eng().touchBegan(p.x, p.y);
    game->frame();
    for (int i = 1; i <= 30; ++i) {
      float dy = i <= 10 ? static_cast<float>(i) * 3 : static_cast<float>(30 - (i - 10) * 3 / 2);
      float dx = i <= 10 ? 0 : static_cast<float>((i - 10) * 5);
      eng().touchMoved(p.x + dx, p.y + std::max(0.0f, dy));
      if (i % 3 == 0) game->frame();
    }
    eng().touchEnded(p.x + 100, p.y);
    settle();
  };
  // The page's bars showing and hiding, a phone turned: the screen changes shape mid-round.
  auto resizedMidMove = [this](int move) {
    if (move != 2 && move != 5) return;
    auto [at, drag] = testing_support::simpleMove(board().grid());
    if (drag)
      dragCell(at.col, at.row, g().spacing, 0);
    else
      edgeTap(at.col, at.row);
    game->wait(move == 2 ? 40 : 260);  // the blocks falling; the refill popping in
    eng().resize(move == 2 ? engine::Size{475, 960} : engine::Size{444, 900});
    settle();
  };
  auto resizedWhilePaused = [this](int move) {
    if (move != 3) return;
    eng().keyPressed({engine::Key::P});
    game->wait(200);  // the pause menu sliding in
    eng().resize({540, 960});
    game->wait(900);
    eng().keyPressed({engine::Key::Space});
    game->wait(600);
  };
  const Case cases[] = {
      {"moves", "dolve", 40, nullptr},
      {"moves, the screen changing shape as blocks fall and pop in", "dolve", 40, resizedMidMove, 2},
      {"timed, the screen changing shape while paused", "dolve-timed", 200, resizedWhilePaused, 1},
      {"timed", "dolve-timed", 200, nullptr},
      {"speed, shrinking every frame", "dolve-speed", 25, nullptr},
      {"moves, paused by P and resumed by Space", "dolve", 40, pauseByKeys},
      {"timed, the window left and the round resumed", "dolve-timed", 200, leaveTheWindow},
      {"speed, a drag reported three times a frame", "dolve-speed", 25, fastMouse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Played round = play(c.scene, c.maxMoves, c.extra);
    dolve::Verdict v = verify(round.record);
    RoundRecord record = read(round.record);
    EXPECT_EQ(std::count_if(record.inputs.begin(), record.inputs.end(),
                            [](const engine::InputEvent& in) { return in.kind == Kind::Resize; }),
              static_cast<std::ptrdiff_t>(c.resizes));
    EXPECT_TRUE(v.accepted) << v.error;
    ASSERT_TRUE(v.score);
    EXPECT_EQ(*v.score, round.score);
    EXPECT_GT(round.score, 0);
    // The replay shows what the round earned, as the game's own evaluation finds it on a first
    // round: the achievements about one round, in table order.
    dolve::evaluateRound(g(), *dolve::modeNamed(g().modes, *g().gameMode));
    std::vector<std::string> byTheGame;
    for (const dolve::Achievement& a : dolve::achievements())
      if (a.tested == dolve::Tested::BeforeCounting && g().records.*a.record) byTheGame.emplace_back(a.serviceID);
    EXPECT_EQ(v.earned, byTheGame);
    EXPECT_GT(byTheGame.size(), 1u) << "a first round earns more than its first game";
  }
}

TEST_F(Verify, ARoundOnATicketGrowsFromTheTicketsSeedAndReplaysOnlySo) {
  const engine::Ticket ticket{"Tk4242", 4242, 0};
  Played onTicket = play("dolve", 40, nullptr, ticket);
  RoundRecord r = read(onTicket.record);
  EXPECT_EQ(r.ticket, "Tk4242");
  EXPECT_EQ(r.seed, 4242);
  // The clock's seconds do not choose the board: a round begun on another day, without a ticket,
  // at second 4242 starts on the same board.
  Played atTheSecond = play("dolve", 40, nullptr, std::nullopt, 4242 * 1000.0 + 300);
  EXPECT_EQ(read(atTheSecond.record).seed, 4242);
  EXPECT_EQ(read(atTheSecond.record).ticket, "");
  EXPECT_TRUE(onTicket.first == atTheSecond.first);
  Played onTheClock = play("dolve", 40);
  EXPECT_FALSE(onTicket.first == onTheClock.first);

  dolve::Verdict v = verify(onTicket.record);
  EXPECT_TRUE(v.accepted) << v.error;
  EXPECT_EQ(v.json()["ticket"], "Tk4242");
  EXPECT_EQ(v.json()["seed"], 4242);
  struct Case {
    const char* name;
    std::function<void(RoundRecord&)> edit;
  };
  const Case cases[] = {
      {"the ticket's seed changed", [](RoundRecord& e) { e.seed += 1; }},
      {"the ticket taken away, its board kept", [](RoundRecord& e) { e.ticket.clear(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RoundRecord edited = r;
    c.edit(edited);
    EXPECT_FALSE(verify(dolve::encodeRecord(edited)).accepted);
  }
}

TEST_F(Verify, ARecordOfATwentyMoveRoundTakesUnderTwoKilobytes) {
  Played round = play("dolve", 40);
  RoundRecord r = read(round.record);
  int moves = 0;
  // Every touch has one Ended, so this counts touches and not their separate phases.
  for (auto& e : r.inputs) moves += e.kind == Kind::Ended;
  EXPECT_GE(moves, 20);
  EXPECT_LT(round.record.size(), 2048u) << "a record of " << r.inputs.size() << " inputs";
  std::cout << "a moves round of " << moves << " touches: " << r.inputs.size() << " inputs, " << round.record.size()
            << " characters\n";
}

TEST_F(Verify, AnEditedRecordIsRefused) {
  Played moves = play("dolve", 40);
  Played timed = play("dolve-timed", 200);
  struct Case {
    const char* name;
    const Played* round;
    std::function<std::string(RoundRecord)> edit;  // the edited record as text
    const char* reason;                            // a part of the refusal
  };
  auto encode = [](const RoundRecord& r) { return dolve::encodeRecord(r); };
  const Case cases[] = {
      {"its score raised by one", &moves,
       [&](RoundRecord r) {
         r.score += 1;
         return encode(r);
       },
       "claims"},
      {"a touch moved by one unit, off the block it tapped", &moves,
       [&](RoundRecord r) {
         auto [began, ended] = firstTouch(r);
         for (std::size_t i = began; i <= ended; ++i) r.inputs[i].x -= 1;
         return encode(r);
       },
       "has not ended"},
      {"a touch removed", &moves,
       [&](RoundRecord r) {
         auto [began, ended] = firstTouch(r);
         r.inputs.erase(r.inputs.begin() + static_cast<std::ptrdiff_t>(began),
                        r.inputs.begin() + static_cast<std::ptrdiff_t>(ended) + 1);
         return encode(r);
       },
       "has not ended"},
      {"a moves round claimed as a timed one", &moves,
       [&](RoundRecord r) {
         r.mode = "timed";
         return encode(r);
       },
       "has not ended"},
      {"a timed round claimed as a moves one", &timed,
       [&](RoundRecord r) {
         r.mode = "moves";
         return encode(r);
       },
       "after the round ended"},
      {"its inputs a hundred times over", &moves,
       [&](RoundRecord r) {
         std::vector<engine::InputEvent> more;
         double span = r.endMs - r.startMs;
         auto frames = static_cast<std::int64_t>(span * 60 / 1000) + 1;
         for (int copy = 0; copy < 100; ++copy)
           for (engine::InputEvent e : r.inputs) {
             e.frames += frames * copy;
             e.time = engine::Clock::frameTimeOf(r.clockStart, e.frames);
             more.push_back(e);
           }
         r.inputs = more;
         r.endFrames = more.back().frames;
         r.endMs = more.back().time;
         return encode(r);
       },
       "after the round ended"},
      {"its text a hundred times over", &moves,
       [&](const RoundRecord&) {
         std::string text;
         for (int i = 0; i < 100; ++i) text += moves.record;
         return text;
       },
       ""},  // damaged or going on after its end, as the copies fall on base64's groups
      {"its text past the longest a record can be", &moves,
       [&](const RoundRecord&) {
         std::string text;
         while (text.size() <= dolve::maxRecordChars) text += moves.record;
         return text;
       },
       "at most"},
      {"its board's seed changed, as a bot choosing its boards would", &moves,
       [&](RoundRecord r) {
         r.seed += 1;
         return encode(r);
       },
       "start differs"},
      {"from another build", &moves,
       [&](RoundRecord r) {
         r.build = "0.9.0+0123456789ab";
         return encode(r);
       },
       "another build"},
      {"cut in half", &moves, [&](const RoundRecord&) { return moves.record.substr(0, moves.record.size() / 2); },
       "cut short"},
      // Inputs the game holds at the screen's edge or ignores change nothing in the round, but
      // they are not what the game heard.
      {"a touch on the HUD slid far past the screen's edge", &moves,
       [&](RoundRecord r) { return encode(withBefore(r, {at(r, Kind::Began, 320, 5), at(r, Kind::Moved, 5000, 5),
                                                         at(r, Kind::Ended, 320, 5)})); },
       "did not reach the game as the record has it"},
      {"a touch begun off the screen", &moves,
       [&](RoundRecord r) {
         return encode(withBefore(r, {at(r, Kind::Began, -40, -40), at(r, Kind::Ended, -40, -40)}));
       },
       "did not reach the game as the record has it"},
      {"a resume of a game that was not suspended", &moves,
       [&](RoundRecord r) {
         engine::InputEvent back = at(r, Kind::App, 0, 0);
         back.app = engine::AppEvent::Resumed;
         return encode(withBefore(r, {back}));
       },
       "did not reach the game as the record has it"},
      {"an invented touch list", &moves,
       [&](RoundRecord r) {
         std::vector<engine::InputEvent> invented;
         std::int64_t frames = r.startFrames + 60;
         for (int i = 0; i < 20; ++i, frames += 40) {
           engine::InputEvent e;
           e.kind = Kind::Began, e.frames = frames, e.time = engine::Clock::frameTimeOf(r.clockStart, frames);
           e.x = static_cast<float>(100 + (i * 37) % 440), e.y = static_cast<float>(200 + (i * 53) % 560);
           invented.push_back(e);
           e.kind = Kind::Ended, e.frames += 1, e.time = engine::Clock::frameTimeOf(r.clockStart, e.frames);
           invented.push_back(e);
         }
         r.inputs = invented;
         r.endFrames = frames, r.endMs = engine::Clock::frameTimeOf(r.clockStart, frames);
         return encode(r);
       },
       "not"},
  };
  // Unedited, both records are accepted.
  ASSERT_TRUE(verify(moves.record).accepted) << verify(moves.record).error;
  ASSERT_TRUE(verify(timed.record).accepted) << verify(timed.record).error;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string edited = c.edit(read(c.round->record));
    dolve::Verdict v = verify(edited);
    EXPECT_FALSE(v.accepted);
    EXPECT_NE(v.error.find(c.reason), std::string::npos) << v.error;
  }
}

TEST_F(Verify, TheGameChecksRecordsFromTheCommandLine) {
  // The game's own binary, with its fonts: the records were played here on the test backend.
  Played round = play("dolve", 40);
  RoundRecord raised = read(round.record);
  raised.score += 1;
  // Names that are no text at all: a replayer that wrote them into its verdict would die of it.
  RoundRecord badMode = read(round.record), badBuild = read(round.record);
  badMode.mode = "\xff\xfe";
  badBuild.build = "0.1\xc3";
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    int status;
    std::vector<bool> accepted;
  };
  const Case cases[] = {
      {"an honest record", {round.record}, 0, {true}},
      {"an honest record and a raised one", {round.record, "", dolve::encodeRecord(raised)}, 1, {true, false}},
      {"a line longer than any record", {std::string(dolve::maxRecordChars + 10, 'A')}, 1, {false}},
      {"nothing", {}, 1, {false}},
      {"a mode that is not UTF-8, then an honest record",
       {dolve::encodeRecord(badMode), round.record},
       1,
       {false, true}},
      {"a build that is not UTF-8, then an honest record",
       {dolve::encodeRecord(badBuild), round.record},
       1,
       {false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    std::string path = dir.file("records.txt");
    {
      std::ofstream out(path);
      for (auto& line : c.lines) out << line << "\n";
    }
    std::string command = std::string(DOLVE_BINARY_PATH) + " --verify " + path + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string output;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    int status = ::pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.status) << output;
    std::istringstream lines(output);
    std::vector<bool> accepted;
    for (std::string line; std::getline(lines, line);) {
      auto j = nlohmann::json::parse(line, nullptr, false);
      ASSERT_TRUE(j.is_object()) << line;
      accepted.push_back(j.value("accepted", false));
      if (j.value("accepted", false)) {
        EXPECT_EQ(j["score"], round.score);
        EXPECT_EQ(j["mode"], "moves");
      } else {
        EXPECT_FALSE(j.value("error", "").empty()) << line;
      }
    }
    EXPECT_EQ(accepted, c.accepted) << output;
  }
}

}  // namespace

// Watching a round: the record played again in the game's own scenes, drawn, at the player's pace.
class Watching : public Verify {
 protected:
  struct Moment {
    double time;
    nlohmann::json objects;
  };

  /// Every file of the data folder with its bytes.
  std::map<std::string, std::string> folder() {
    std::map<std::string, std::string> files;
    for (auto& f : std::filesystem::recursive_directory_iterator(game->dataDir())) {
      if (!f.is_regular_file()) continue;
      std::ifstream in(f.path(), std::ios::binary);
      std::stringstream s;
      s << in.rdbuf();
      files[f.path().string()] = s.str();
    }
    return files;
  }

  /// The watched round's objects, without the watch's own controls and finger (the stage's
  /// last group, and so the dump's tail).
  static nlohmann::json roundObjects(dolve::Watch& w) {
    nlohmann::json all = engine::dumpObjects(w.shown());
    std::size_t own = 1 + w.layer().count();
    EXPECT_GE(all.size(), own);
    all.erase(all.end() - static_cast<std::ptrdiff_t>(own), all.end());
    return all;
  }
};

TEST_F(Watching, AWatchedRoundOfEveryModeShowsTheOriginalAtEveryMoveAndChangesNoFile) {
  struct Case {
    const char* scene;
    int maxMoves;
    int speed;
    engine::Platform platform = engine::Platform::Other;
  };
  // On Android the launch's start (in the record: the round opened first) signs in to the
  // game services, which are no part of the round: the watch must not show their answer.
  const Case cases[] = {{"dolve", 40, 1},
                        {"dolve-timed", 200, 2},
                        {"dolve-speed", 25, 4},
                        {"dolve", 40, 2, engine::Platform::Android}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene + std::string(c.platform == engine::Platform::Android ? " on android" : ""));
    platform = c.platform;
    std::vector<Moment> moments;
    Played round = play(c.scene, c.maxMoves, [&](int) {
      moments.push_back({eng().now(), engine::dumpObjects(eng())});
    });
    ASSERT_GT(moments.size(), 5u);
    auto before = folder();

    std::string error;
    std::unique_ptr<dolve::Watch> opened = dolve::Watch::open(round.record, eng(), error);
    ASSERT_TRUE(opened) << error;
    dolve::Watch& w = *opened;
    std::string hostScene = eng().scenes().currentName();
    eng().showGuest(std::move(opened));
    w.setSpeed(c.speed);
    for (const Moment& m : moments) {
      // The host's clock moves by the watcher's time: the round by that times the speed.
      game->wait((m.time - w.shown().now()) / c.speed);
      ASSERT_EQ(w.shown().now(), m.time);
      nlohmann::json shown = roundObjects(w);
      ASSERT_TRUE(shown == m.objects) << "at " << m.time << " ms: " << nlohmann::json::diff(m.objects, shown).dump();
    }
    // Paused, the round stands still; played on, it ends as the original did.
    eng().keyPressed({engine::Key::Space});
    double at = w.shown().now();
    game->wait(5000);
    EXPECT_EQ(w.shown().now(), at);
    eng().keyPressed({engine::Key::Space});
    for (int i = 0; i < 600 && !w.finished(); ++i) game->wait(1000);
    EXPECT_TRUE(w.finished());
    EXPECT_EQ(w.round().globals().roundRecord, round.record) << "the watched round is the original";
    // Escape closes it: the host's own screen is back, and no file of the data folder changed.
    eng().keyPressed({engine::Key::Escape});
    EXPECT_EQ(eng().guest(), nullptr);
    EXPECT_EQ(engine::dumpState(eng())["scene"], hostScene);
    EXPECT_EQ(folder(), before);
  }
}

TEST_F(Watching, TheControlsBarClosesChangesSpeedAndPausesWithoutTouchingTheRound) {
  Played round = play("dolve", 40);
  std::string error;
  std::unique_ptr<dolve::Watch> opened = dolve::Watch::open(round.record, eng(), error);
  ASSERT_TRUE(opened) << error;
  dolve::Watch& w = *opened;
  bool closed = false;
  w.onClose([&closed] { closed = true; });
  eng().showGuest(std::move(opened));
  struct Case {
    float x;  ///< of the 640-unit bar
    int speed;
    bool paused;
  };
  // The bar's thirds: CLOSE, the speed (1x, 2x, 4x and round again), PAUSE and PLAY.
  const Case cases[] = {{320, 2, false}, {320, 4, false}, {320, 1, false}, {600, 1, true}, {600, 1, false}};
  for (const Case& c : cases) {
    game->tap(c.x, 920);
    EXPECT_EQ(w.speed(), c.speed) << "after a tap at " << c.x;
    EXPECT_EQ(w.paused(), c.paused) << "after a tap at " << c.x;
  }
  // The taps were the watcher's: the round heard only its record, and ends as it did.
  for (int i = 0; i < 600 && !w.finished(); ++i) game->wait(1000);
  EXPECT_TRUE(w.finished());
  EXPECT_EQ(w.round().globals().roundRecord, round.record);
  game->tap(100, 920);
  // CLOSE: the host drops the watch (w is gone with it).
  EXPECT_TRUE(closed);
  EXPECT_EQ(eng().guest(), nullptr);
}

TEST_F(Watching, TheGamesAlertsStayListedAndReachableUnderAWatch) {
  Played round = play("dolve", 40);
  std::string error;
  std::unique_ptr<dolve::Watch> opened = dolve::Watch::open(round.record, eng(), error);
  ASSERT_TRUE(opened) << error;
  eng().showGuest(std::move(opened));
  // The game goes on behind the watch: an alert of its own comes up there.
  int pressed = 0;
  eng().popups().alert(eng().tie(), "Connection Failed", "Could not connect.", {"OK"},
                       [&pressed](int button) { pressed = button; });
  game->wait(500);
  const nlohmann::json alertShown = nlohmann::json::parse(R"([{"share": false, "buttons": 1}])");
  EXPECT_EQ(engine::dumpState(eng())["popups"], alertShown) << "a script sees the alert it can answer";
  EXPECT_EQ(engine::dumpState(eng())["scene"], "dolve") << "the watched round is what is shown";
  // Closed, the watch leaves the alert where it was, to be answered.
  eng().keyPressed({engine::Key::Escape});
  ASSERT_EQ(eng().guest(), nullptr);
  EXPECT_EQ(engine::dumpState(eng())["popups"], alertShown);
  EXPECT_TRUE(eng().popups().pressAlert(1));
  EXPECT_EQ(pressed, 1);
}

TEST_F(Watching, ARecordThatCannotBePlayedIsNotOpened) {
  Played round = play("dolve", 40);
  RoundRecord other = read(round.record);
  other.build = "0.9.0+other";
  const std::pair<const char*, std::string> cases[] = {
      {"damaged", round.record.substr(0, round.record.size() / 2)},
      {"another build", dolve::encodeRecord(other)},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    std::string error;
    EXPECT_EQ(dolve::Watch::open(text, eng(), error), nullptr);
    EXPECT_FALSE(error.empty());
  }
}

TEST_F(Watching, TheBestRoundOfALocalBoardIsWatchedFromItsBoardAndChangesNoFile) {
  Played round = play("dolve", 40);
  // Evaluated as the round's end does: its score kept with its record.
  dolve::evaluateRound(g(), *dolve::modeNamed(g().modes, *g().gameMode));
  game->wait(500);
  eng().services().showLeaderboards(std::nullopt);
  settle();
  auto before = folder();  // the profile as the open board has read it
  // Only the board that has a round kept offers one.
  std::vector<nlohmann::json> offers;
  for (const nlohmann::json& o : engine::dumpObjects(eng()))
    if (o.value("text", "") == "WATCH THE BEST ROUND") offers.push_back(o);
  ASSERT_EQ(offers.size(), 1u);
  game->tap(offers[0]["x"].get<float>(), offers[0]["y"].get<float>());
  auto* w = dynamic_cast<dolve::Watch*>(eng().guest());
  ASSERT_NE(w, nullptr) << "the tap opened the watch";
  w->setSpeed(4);
  for (int i = 0; i < 600 && !w->finished(); ++i) game->wait(1000);
  EXPECT_TRUE(w->finished());
  EXPECT_EQ(w->round().globals().roundRecord, round.record) << "the board's best round is the one played";
  eng().keyPressed({engine::Key::Escape});
  EXPECT_EQ(eng().guest(), nullptr);
  EXPECT_TRUE(eng().services().viewOpen()) << "closing the watch goes back to the board";
  EXPECT_TRUE(folder() == before) << "watching changed a file of the data folder";
}
