// Timed and speed rounds: the clock, the shrink, levels, and how each round ends.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/game_screen_fixture.h"
#include "tests/support/round_probe.h"

namespace {

using testing_support::boardRows;
using testing_support::setBoard;
using Rows = std::vector<std::string>;

const Rows& triple = testing_support::tripleBoard;

class Modes : public testing_support::GameScreenTest {
 protected:
  void SetUp() override {}
  void togglePause() { press(pauseButton()); }
  /// Milliseconds since the screen appeared (the clock starts at 0 and the screen appears at once).
  double sinceShow() { return eng().now(); }
};

TEST_F(Modes, TheTimedClockTicksEverySecondAndEndsTheRoundAtTheSixtiethTick) {
  startMode("dolve-timed");  // now 600 ms after the screen appeared
  EXPECT_EQ(g().gameMode, "timed");
  EXPECT_EQ(round().timeLeft(), 60);
  game->wait(1001 - sinceShow() - 0.5);
  EXPECT_EQ(round().timeLeft(), 60);
  game->wait(0.5);  // the first tick: 1 ms + 1000 ms after the screen appeared
  EXPECT_EQ(round().timeLeft(), 59);
  EXPECT_EQ(screen().hud().budgetNumber().text(), "59");
  game->wait(58 * 1000.0);
  EXPECT_EQ(round().timeLeft(), 1);
  EXPECT_EQ(screen().hud().budgetNumber().x, 40);
  EXPECT_TRUE(board().boardReady());
  game->wait(1000);
  EXPECT_EQ(round().timeLeft(), 0);
  EXPECT_FALSE(board().boardReady());
  game->wait(49);
  EXPECT_EQ(scenesOpened().back(), "dolve-timed");
  game->wait(1);
  EXPECT_EQ(scenesOpened().back(), "endgame");
  // A group found after the end is neither cleared nor scored.
  setBoard(screen(), triple);
  tapCell(0, 0);
  game->wait(300);
  EXPECT_EQ(g().totalScore, 0);
  EXPECT_EQ(board().blockGroup().count(), 42u);
  game->wait(5000);
  EXPECT_EQ(round().timeLeft(), 0) << "the clock never goes below zero";
}

TEST_F(Modes, ABlockHeldWhenTheClockRunsOutGoesBackToItsCell) {
  startMode("dolve-timed");
  setBoard(screen(), triple);
  dolve::RoundProbe::setTimeLeft(round(), 1);
  testing_support::Point p = cell(2, 3);
  eng().touchBegan(p.x, p.y);
  for (int i = 1; i <= 70; ++i) {  // past the next tick, the finger still down and dragging
    eng().touchMoved(p.x + std::min(i, 30) * 2.0f, p.y);
    game->frame();
  }
  ASSERT_EQ(round().timeLeft(), 0);
  eng().touchEnded(p.x + 60, p.y);
  EXPECT_FALSE(board().selectedBlock());
  EXPECT_EQ(boardRows(screen()), triple) << "no mix after the end";
  engine::DisplayObject* held = board().blockAt(2, 3);
  EXPECT_EQ(held->x, 2 * g().spacing);
  EXPECT_EQ(held->tint, (engine::Color{1, 1, 1, 1}));
  EXPECT_FALSE(board().boardReady());
}

TEST_F(Modes, ThePauseKeepsTheClocksPhase) {
  startMode("dolve-timed");
  game->wait(1001 - sinceShow() + 100);  // 100 ms after the first tick: 59 left
  togglePause();
  game->wait(500);
  togglePause();  // resumed before the next tick: nothing lost
  game->wait(2001 - sinceShow());
  EXPECT_EQ(round().timeLeft(), 58);

  togglePause();  // paused over two beats
  game->wait(2000);
  EXPECT_EQ(round().timeLeft(), 58) << "ticks that fall while paused are lost";
  togglePause();
  double beat = 1001 + 1000 * std::ceil((sinceShow() - 1001) / 1000);
  game->wait(beat - sinceShow() - 0.5);
  EXPECT_EQ(round().timeLeft(), 58);
  game->wait(0.5);
  EXPECT_EQ(round().timeLeft(), 57) << "the first tick after resuming comes on the old beat";
}

TEST_F(Modes, MovesOnTheBoardNeverChangeTheTime) {
  startMode("dolve-timed");
  setBoard(screen(), triple);
  int before = round().timeLeft();
  tapCell(0, 0);
  game->wait(100);
  EXPECT_EQ(g().totalScore, 3);
  EXPECT_EQ(round().timeLeft(), before);
  // The refill pops in after 100 ms in timed mode.
  game->wait(1);
  EXPECT_TRUE(board().boardReady());
}

TEST_F(Modes, SpeedBlocksShrinkForAbout892ReadyFramesAndTheRoundEnds) {
  startMode("dolve-speed");
  EXPECT_EQ(g().totalScore, 1);
  EXPECT_EQ(screen().hud().scoreNumber().text(), "0 / 5");
  EXPECT_EQ(screen().hud().budgetNumber().text(), "1");
  // Every block is the touch square and its image; only the image shrinks.
  auto& first = *board().blockGroup().children().front();
  ASSERT_EQ(first.kind(), engine::DisplayObject::Kind::Group);
  auto& square = static_cast<engine::Group&>(first).child(0);
  EXPECT_FLOAT_EQ(square.alpha, 0.01f);
  EXPECT_FLOAT_EQ(first.xScale, 0.88f);

  // Count frames from a fresh screen.
  testing_support::HarnessOptions o;
  o.firstScene = "dolve-speed";
  o.withoutScenes = withoutScenes;
  game = std::make_unique<testing_support::GameHarness>(o);
  game->start();
  game->wait(1);  // the screen is ready now
  int frames = 0;
  while (board().boardReady() && frames < 2000) {
    game->frame();
    ++frames;
  }
  EXPECT_GE(frames, 890);
  EXPECT_LE(frames, 893);
  EXPECT_LE(board().imageScale, 0.01);
  auto& image = dolve::Board::imageOf(*board().blockGroup().children().front());
  EXPECT_NEAR(image.xScale, 0.01, 0.0012) << "the last scale written, just above 0.01";
  game->wait(50);
  EXPECT_EQ(scenesOpened().back(), "endgame");
}

TEST_F(Modes, TheShrinkStandsStillWhilePausedAndWhileAMoveResolves) {
  startMode("dolve-speed");
  double before = board().imageScale;
  togglePause();
  double paused = board().imageScale;
  game->wait(2000);
  EXPECT_EQ(board().imageScale, paused);
  EXPECT_LT(paused, before);
  togglePause();
  game->wait(500);
  EXPECT_LT(board().imageScale, paused) << "after resuming it goes on from where it stood";

  setBoard(screen(), triple);
  testing_support::Point p = cell(0, 6);
  eng().touchBegan(p.x, p.y);
  game->frame();
  eng().touchEnded(p.x, p.y);  // a single: resolved in 1 ms
  double atTap = board().imageScale;
  game->wait(0.5);
  EXPECT_EQ(board().imageScale, atTap);
}

TEST_F(Modes, SpeedLevelsNeedOnePointMoreEachAndDropTheRest) {
  startMode("dolve-speed");
  setBoard(screen(), triple);
  tapCell(0, 0);  // 3 points
  game->wait(200);
  EXPECT_EQ(screen().hud().scoreNumber().text(), "3 / 5");
  EXPECT_EQ(g().totalScore, 1);
  double shrunk = board().imageScale;
  EXPECT_LT(shrunk, 1);

  setBoard(screen(), {"RRRRGB", "GBYOPG", "BYOPGB", "YOPGBY", "OPGBYO", "PGBYOP", "GBYOPG"});
  tapCell(0, 0);  // 5 more: level 2, the 3 beyond the target dropped
  game->wait(1);
  EXPECT_EQ(g().totalScore, 2);
  EXPECT_EQ(round().levelPoints(), 0);
  EXPECT_EQ(round().levelTarget(), 6);
  EXPECT_EQ(screen().hud().scoreNumber().text(), "0 / 6");
  EXPECT_EQ(screen().hud().budgetNumber().text(), "2");
  auto heard = sounds();
  ASSERT_GE(heard.size(), 2u);
  EXPECT_EQ(heard[heard.size() - 2], "sfx_ding2.wav") << "the level's ding, then the clear's click";
  EXPECT_EQ(heard.back(), "sfx_click2.wav");
  EXPECT_FALSE(round().applyShrink()) << "the images regrow first";
  game->wait(350);
  EXPECT_TRUE(round().applyShrink());
  for (auto& child : board().blockGroup().children())
    EXPECT_NEAR(dolve::Board::imageOf(*child).xScale, board().imageScale, 0.02);
  EXPECT_GT(board().imageScale, 0.95);
  EXPECT_EQ(g().totalExtend, 2) << "no extend award below level 200";
}

TEST_F(Modes, ARefilledSpeedBlockTakesTheCommonScaleInTheNextFrame) {
  startMode("dolve-speed");
  game->wait(3000);
  setBoard(screen(), triple);
  tapCell(0, 0);
  game->wait(2);
  engine::DisplayObject* fresh = board().blockAt(0, 0);
  ASSERT_NE(fresh, nullptr);
  EXPECT_FALSE(fresh->visible);
  EXPECT_FLOAT_EQ(dolve::Board::imageOf(*fresh).xScale, 1) << "made at scale 1";
  game->wait(100);  // ready again: the shrink writes every image
  game->frame();
  EXPECT_FLOAT_EQ(dolve::Board::imageOf(*fresh).xScale, static_cast<float>(board().imageScale));
}

}  // namespace

namespace {

// A pair, a clear and a mix, each released just before the last tick: whatever the move left
// pending runs after the end and must not bring the round back.
TEST_F(Modes, NothingPendingUnlocksAnEndedRound) {
  struct Case {
    const char* what;
    int col, row;
    float dx;           // 0 for a tap
    double beforeTick;  // ms between the release and the last tick
  };
  const Rows picture = {
      "RRRGBY",  // a red triple at the top left
      "GBYOPG", "BYOPGB", "YOPGBY", "OPGBYO", "PGBOOP",
      "GBYYPR",  // a yellow pair at (2,6), (3,6); red (5,6) next to purple
  };
  const Case cases[] = {
      {"a pair 0.5 ms before", 2, 6, 0, 0.5},
      {"a clear 50 ms before", 0, 0, 0, 50},
      {"a mix 50 ms before", 1, 1, 60, 50},  // blue onto yellow
  };
  for (const Case& c : cases) {
    startMode("dolve-timed");
    setBoard(screen(), picture);
    dolve::RoundProbe::setTimeLeft(round(), 1);
    double tick = 1001;  // the next tick, ms after the screen appeared
    testing_support::Point p = cell(c.col, c.row);
    eng().touchBegan(p.x, p.y);
    game->frame();
    for (int i = 1; i <= 6; ++i) {
      eng().touchMoved(p.x + c.dx * static_cast<float>(i) / 6, p.y);
      game->frame();
    }
    game->wait(tick - c.beforeTick - sinceShow());
    eng().touchEnded(p.x + c.dx, p.y);
    game->wait(400);
    ASSERT_EQ(round().timeLeft(), 0) << c.what;
    EXPECT_FALSE(board().boardReady()) << c.what;

    // Extend, pause and the board all stay shut.
    int score = g().totalScore;
    press(extendButton());
    press(pauseButton());
    EXPECT_FALSE(screen().paused()) << c.what;
    setBoard(screen(), triple);
    tapCell(0, 0);
    game->wait(3000);
    EXPECT_EQ(g().totalExtend, 2) << c.what;
    EXPECT_EQ(round().timeLeft(), 0) << c.what;
    EXPECT_EQ(g().totalScore, score) << c.what;
    EXPECT_EQ(boardRows(screen())[0].substr(0, 3), "RRR") << "nothing cleared: " << c.what;
    auto opened = scenesOpened();
    EXPECT_EQ(std::count(opened.begin(), opened.end(), "endgame"), 1) << c.what;
  }
}

// A level-up followed at once by extend: the shrink waits for the later regrow.
TEST_F(Modes, EachRegrowHandsTheImagesBackOnItsOwn) {
  startMode("dolve-speed");
  setBoard(screen(), {"RRRRGB", "GBYOPG", "BYOPGB", "YOPGBY", "OPGBYO", "PGBYOP", "GBYOPG"});
  tapCell(0, 0);  // 5 points: level 2, the images regrow for 300 ms
  game->wait(1);
  ASSERT_EQ(g().totalScore, 2);
  double levelUp = eng().now();
  game->wait(110);  // ready again
  press(extendButton());
  ASSERT_TRUE(round().extendUsed());
  double extended = eng().now();
  game->wait(levelUp + 310 - eng().now());
  EXPECT_FALSE(round().applyShrink()) << "the extend's regrow is still under way";
  game->wait(extended + 310 - eng().now());
  EXPECT_TRUE(round().applyShrink());
}

}  // namespace
