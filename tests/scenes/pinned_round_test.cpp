// Each mode's round, played by the same touches from the same clock, is pinned by a hash of what
// it did: the board after every move, every event up to the round's evaluation, and the round's
// record. A change that moves any block, plays any sound at another moment or records an input
// otherwise fails here until the hash is renewed on purpose (see README, "Pinned rounds").

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "app/round_record.h"
#include "tests/support/game_screen_fixture.h"
#include "tests/support/simple_player.h"

namespace {

using testing_support::boardRows;

/// FNV-1a, 64 bits: small, and the same on every machine.
std::uint64_t fnv1a(const std::string& text) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

std::string hex(std::uint64_t h) {
  char out[19];
  std::snprintf(out, sizeof out, "0x%016llx", static_cast<unsigned long long>(h));
  return out;
}

class PinnedRound : public testing_support::GameScreenTest {
 protected:
  void SetUp() override { withoutScenes = {}; }

  /// Plays a round on scene as the simple player does, with a pause, an extend and a paint on
  /// the way, through to its evaluation; returns all it did as one JSON document.
  nlohmann::json play(const std::string& scene) {
    testing_support::HarnessOptions o;
    o.firstScene = scene;
    o.startMs = 1'766'000'042'000;
    startGame(o);
    // Once the round has ended its screen soon gives way to "endgame".
    auto over = [&] { return eng().scenes().currentName() != scene || round().ended(); };
    nlohmann::json boards = nlohmann::json::array();
    for (int move = 0; move < 60 && !over(); ++move) {
      if (move == 2) {
        eng().keyPressed({engine::Key::P});
        game->wait(900);
        press(pauseMenuButton(0));  // RESUME
        game->wait(600);
      }
      if (move == 3) press(extendButton());
      if (move == 5) {
        press(paintButton());
        game->wait(500);
        press(swatch(move % 6));
        tapCell(2, 3);
        game->wait(500);
      }
      if (over()) break;
      auto [at, drag] = testing_support::simpleMove(board().grid());
      if (drag)
        dragCell(at.col, at.row, g().spacing, 0);
      else
        tapCell(at.col, at.row);
      settle();
      if (eng().scenes().currentName() == scene) boards.push_back(boardRows(screen()));
    }
    for (int i = 0; i < 200 && !over(); ++i) game->wait(1000);
    EXPECT_TRUE(over()) << scene << ": the round ran out";
    game->wait(2000);  // the end's delay and "endgame", which evaluates the round
    EXPECT_TRUE(g().roundEvaluated) << scene << ": the round was counted";

    auto decoded = dolve::decodeRecord(g().roundRecord);
    EXPECT_TRUE(decoded.record) << scene << ": " << decoded.error;
    dolve::RoundRecord record = decoded.record.value_or(dolve::RoundRecord{});
    record.build.clear();  // every commit is another build; the round is what is pinned
    std::string pinned = dolve::encodeRecord(record);
    nlohmann::json events = eng().events().all();
    for (auto& e : events)  // the score goes to the services with its record
      if (e.contains("record") && e["record"] == g().roundRecord) e["record"] = pinned;
    return {{"boards", boards}, {"events", events}, {"record", pinned}};
  }
};

TEST_F(PinnedRound, EveryModesRoundIsTheOnePinned) {
  struct Case {
    const char* scene;
    std::uint64_t hash;
  };
  const Case cases[] = {
      {"dolve", 0x3a98ff2c21b4df90ull},
      {"dolve-timed", 0x7fca54d8f1cfb57dull},
      {"dolve-speed", 0xcaded055f626f7c4ull},
  };
  for (const Case& c : cases) {
    nlohmann::json played = play(c.scene);
    EXPECT_GE(played["boards"].size(), 15u) << c.scene << ": a round of many moves";
    std::uint64_t h = fnv1a(played.dump());
    EXPECT_EQ(hex(h), hex(c.hash)) << c.scene << ": the round played differently. If that is meant, pin "
                                   << hex(h) << " for it in " << __FILE__;
  }
}

}  // namespace
