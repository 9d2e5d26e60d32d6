/*
 * Runs a whole game through the harness and checks how the board fills itself, brings its blocks
 * into view and draws colours. Each test builds its own GameHarness, starts it and moves the clock
 * forward by hand, so sizes and sounds can be checked at chosen milliseconds. The two helpers
 * reach from the engine's current scene to the board's block group and hand out raw pointers,
 * which hold only while the harness and those blocks live. Nothing is shared between tests; the
 * start time and screen size come from each harness's options.
 */
#include <gtest/gtest.h>

#include <map>

#include "board/board.h"
#include "scenes/dolve.h"
#include "tests/support/game_harness.h"

namespace {

using testing_support::GameHarness;

// The cast is unchecked, so this may be called only while the current scene is a GameScreen, as it
// is after start().
dolve::GameScreen& screen(GameHarness& game) {
  return *static_cast<dolve::GameScreen*>(game.engine->scenes().current());
}

// Takes a snapshot in child order; blocks added or removed later do not show up in it, so callers
// ask again after a change.
std::vector<engine::DisplayObject*> blocks(dolve::GameScreen& s) {
  std::vector<engine::DisplayObject*> out;
  for (auto& c : s.board().blockGroup().children()) out.push_back(c.get());
  return out;
}

TEST(FirstFill, FortyTwoHiddenBlocksStandInTheirCellsColumnByColumn) {
  GameHarness game;
  game.start();
  auto all = blocks(screen(game));
  ASSERT_EQ(all.size(), 42u);
  float spacing = game.globals.spacing;
  for (std::size_t i = 0; i < all.size(); ++i) {
    // The fill runs down one column before the next begins: index 9 gives column 1, row 2, so that
    // block is named "12".
    int col = static_cast<int>(i) / 7, row = static_cast<int>(i) % 7;
    auto* b = dolve::Board::blockOf(*all[i]);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->col, col);
    EXPECT_EQ(b->row, row);
    EXPECT_EQ(b->name, std::to_string(col) + std::to_string(row));
    EXPECT_EQ(all[i]->x, col * spacing);
    EXPECT_EQ(all[i]->y, row * spacing);
    EXPECT_FALSE(all[i]->visible) << "hidden until showBlocks";
    EXPECT_EQ(all[i]->kind(), engine::DisplayObject::Kind::Image);
    EXPECT_EQ(static_cast<engine::Image*>(all[i])->file, dolve::colorNamed(dolve::colorName(b->color)).file);
  }
  EXPECT_TRUE(screen(game).board().boardReady());
  EXPECT_TRUE(screen(game).board().firstShow());
}

TEST(FirstFill, BoardLayerIsCentredAndStandsTwentyUnitsAboveTheMiddle) {
  struct Case {
    float w, h, x, y;
  };
  // At 640 wide the spacing is 96: six columns span 5 * 96 = 480, leaving (640 - 480) / 2 = 80 on
  // each side. Seven rows span 576, so centring gives 192, and 20 less is 172. The narrower screen
  // works out the same way with a spacing of 81: 67.5 across and 237 - 20 = 217 down.
  for (Case c : {Case{640, 960, 80, 172}, Case{540, 960, 67.5f, 217}}) {
    testing_support::HarnessOptions options;
    options.w = c.w, options.h = c.h;
    GameHarness game(options);
    game.start();
    auto& group = screen(game).board().blockGroup();
    EXPECT_FLOAT_EQ(group.x, c.x);
    EXPECT_FLOAT_EQ(group.y, c.y);
    EXPECT_FLOAT_EQ(game.globals.blockGroupStartX, c.x);
  }
}

TEST(FirstFill, PopsInRowByRowFromTheBottomWithoutABloop) {
  GameHarness game;
  game.start();
  auto all = blocks(screen(game));
  // The first seven children are column 0, so the row number alone is a valid index.
  auto scaleOfRow = [&](int row) { return all[static_cast<std::size_t>(row)]->xScale; };

  // showBlocks runs 1 ms after the screen appeared; row r starts (7 - r) * 20 ms later.
  game.wait(1);
  for (auto* b : all) {
    EXPECT_TRUE(b->visible);
    EXPECT_EQ(b->xScale, 0);
  }
  // This stops at about 37.7 ms: row 6 started at 21 ms and row 5 waits until 41 ms. The extra
  // sixtieth of a second gives row 6 time to grow above zero.
  game.wait(20 + 1000.0 / 60);  // past the bottom row's start, before row 5's
  EXPECT_GT(scaleOfRow(6), 0);
  EXPECT_EQ(scaleOfRow(5), 0);
  EXPECT_EQ(scaleOfRow(0), 0);

  game.wait(140 - 20);  // row 0 starts at 141 ms
  EXPECT_GT(scaleOfRow(1), 0);
  EXPECT_GT(scaleOfRow(6), scaleOfRow(1)) << "lower rows are further along";

  // The bottom row is full size at 1 + 20 + 300 ms, the top row at 1 + 140 + 300 ms.
  game.engine->advance(321 - game.engine->now());
  EXPECT_FLOAT_EQ(scaleOfRow(6), 0.88f);
  // The top row started at 141 ms, so at 321 ms it has had only 180 of its 300 ms.
  EXPECT_LT(scaleOfRow(0), 0.88f);
  game.engine->advance(441 - game.engine->now());
  for (auto* b : all) {
    EXPECT_FLOAT_EQ(b->xScale, 0.88f);
    EXPECT_FLOAT_EQ(b->yScale, 0.88f);
  }
  EXPECT_TRUE(game.engine->events().ofType("sound").empty());
  EXPECT_FALSE(screen(game).board().firstShow());
}

TEST(ShowBlocks, ALaterCallGrowsHiddenBlocksTogetherAndBloopsOnceAfter200ms) {
  GameHarness game;
  game.start();
  // The first show is over at 441 ms, so the showBlocks call below counts as a later one.
  game.wait(500);
  auto& board = screen(game).board();
  // Three cells emptied and refilled, as a clear does.
  for (int row = 0; row < 3; ++row) {
    engine::DisplayObject* old = blocks(screen(game))[static_cast<std::size_t>(row)];
    old->removeSelf();
    board.addBlock(0, row, 0, row * game.globals.spacing);
  }
  game.engine->settle();
  double called = game.engine->now();
  board.showBlocks(true);
  EXPECT_TRUE(board.boardReady());

  auto fresh = blocks(screen(game));
  // New blocks join the end of the group, so the last three children are the ones just added.
  fresh.erase(fresh.begin(), fresh.end() - 3);
  game.wait(200);
  for (auto* b : fresh) EXPECT_EQ(b->xScale, 0) << "they wait 200 ms";
  auto sounds = game.engine->events().ofType("sound");
  // The first show is silent, so this one sound can only come from the call above.
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0]["file"], "sfx_bloop.wav");
  EXPECT_DOUBLE_EQ(sounds[0]["t"].get<double>(), called + 200);
  game.wait(20);
  for (auto* b : fresh) EXPECT_GT(b->xScale, 0);
  // The first show would start these at different times by row; a later call gives them one common
  // start.
  EXPECT_EQ(fresh[0]->xScale, fresh[2]->xScale) << "all together";
  game.wait(300);
  for (auto* b : fresh) EXPECT_FLOAT_EQ(b->xScale, 0.88f);
  EXPECT_EQ(game.engine->events().ofType("sound").size(), 1u);
}

TEST(ShowBlocks, NoBloopWithSoundOffOrOnceTheRoundIsOver) {
  for (bool soundOn : {false, true}) {
    GameHarness game;
    game.start();
    game.wait(500);
    auto& board = screen(game).board();
    game.globals.soundEnabled = soundOn;
    blocks(screen(game))[0]->removeSelf();
    board.addBlock(0, 0, 0, 0);
    // In the pass with sound on, this false is all that keeps the bloop away.
    board.showBlocks(false);  // as the refill after the round has run out asks
    // Long enough to pass the 200 ms mark at which a bloop would play.
    game.wait(400);
    EXPECT_TRUE(game.engine->events().ofType("sound").empty());
  }
}

TEST(NewColor, ScreensMadeInTheSameSecondShareTheirFirstFill) {
  // Returns the fill as 42 letters, one per block; the six colour names have different initials,
  // so equal strings mean equal fills.
  auto fill = [](double startMs) {
    testing_support::HarnessOptions options;
    options.startMs = startMs;
    GameHarness game(options);
    game.start();
    std::string colors;
    for (auto* b : blocks(screen(game))) colors += dolve::colorName(dolve::Board::blockOf(*b)->color)[0];
    return colors;
  };
  // Both times fall in second 5, while 6000 below already belongs to second 6.
  EXPECT_EQ(fill(5000), fill(5999));
  EXPECT_NE(fill(5000), fill(6000));
}

TEST(NewColor, EachColourIsEquallyLikely) {
  GameHarness game;
  game.start();
  auto& board = screen(game).board();
  std::map<std::string, int> counts;
  const int draws = 60000;
  for (int i = 0; i < draws; ++i) counts[board.newColor().colorname]++;
  // A colour gets an entry only once it is drawn, so six entries mean that each came up and no
  // unexpected name did.
  ASSERT_EQ(counts.size(), 6u);
  for (auto& [name, n] : counts) {
    // Each colour is expected 10000 times with a standard deviation of about 91, so counts from
    // 9600 to 10400 pass.
    EXPECT_NEAR(n, draws / 6, 400) << name;  // about 4.5 standard deviations
    EXPECT_EQ(board.setColor(name).file, "block_" + name + ".png");
  }
}

}  // namespace
