// Extend and paint, pressed and released as a player does.

#include <gtest/gtest.h>

#include "tests/support/game_screen_fixture.h"
#include "tests/support/round_probe.h"

namespace {

using testing_support::boardRows;
using testing_support::Point;
using testing_support::setBoard;
using Rows = std::vector<std::string>;

// This is a reference to the shared board, so a test copies it into its own Rows before changing a
// cell. The row comes first in it: cell(3, 0) is triple[0][3].
const Rows& triple = testing_support::tripleBoard;

class PowerUps : public testing_support::GameScreenTest {
 protected:
  /// Opens the palette and lets it slide in.
  void openPalette() {
    // Nothing here checks that the palette came up.
    // TheLastPaintSetsFrameTwoAndAGroupOfTenGivesItBack relies on that, calling it with no stock
    // left and expecting paint mode to stay off.
    press(paintButton());
    game->wait(500);
  }
};

TEST_F(PowerUps, ExtendAddsTheModesBudgetOncePerRound) {
  struct Case {
    std::string scene;
    std::function<void(dolve::Round&, dolve::Board&)> before;
    std::function<double(dolve::Round&, dolve::Board&)> budget;
    double expected;
    std::string gain;
  };
  // Each case lowers its budget first, so that the gain shows in the sum: 1 + 5 = 6 moves, 3 + 10
  // = 13 seconds. In speed mode the budget is the blocks' scale and 10 seconds are worth 2/3 of
  // full size, so 0.5 grows to about 1.167.
  const Case cases[] = {
      {"dolve", [](auto& r, auto&) { dolve::RoundProbe::setMovesLeft(r, 1); },
       [](auto& r, auto&) { return r.movesLeft(); }, 6, "+5"},
      {"dolve-timed", [](auto& r, auto&) { dolve::RoundProbe::setTimeLeft(r, 3); },
       [](auto& r, auto&) { return r.timeLeft(); }, 13, "+10"},
      {"dolve-speed", [](auto&, auto& b) { b.imageScale = 0.5; }, [](auto&, auto& b) { return b.imageScale; },
       0.5 + 2.0 / 3, "+10"},
  };
  for (const Case& c : cases) {
    // The checks below count from a stock of two extends and an empty list of sounds in each mode,
    // hence exactly one extend left and one sound after the press.
    startMode(c.scene);
    c.before(round(), board());
    press(extendButton());
    // The press itself takes two frames, which in speed mode shrink the blocks a little.
    EXPECT_NEAR(c.budget(round(), board()), c.expected, 2.5 / 900) << c.scene;
    EXPECT_TRUE(round().extendUsed());
    EXPECT_EQ(bar().extend.button->frame(), 2) << c.scene;
    EXPECT_EQ(g().totalExtend, 1);
    EXPECT_EQ(bar().extend.count->text(), "1");
    EXPECT_EQ(game->storedRecords()["extendItems"], 1) << "saved at once";
    EXPECT_EQ(analytics().back(), "Use Extend");
    EXPECT_EQ(sounds(), std::vector<std::string>{"sfx_extend4.wav"});

    // A second press gives no sound, no tint and no effect.
    double budget = c.budget(round(), board());
    // The touch is split in two, where press would do both, so that the tint can be read while the
    // finger is still down.
    eng().touchBegan(extendButton().x, extendButton().y);
    EXPECT_EQ(bar().extend.button->tint, (engine::Color{1, 1, 1, 1})) << c.scene;
    eng().touchEnded(extendButton().x, extendButton().y);
    EXPECT_EQ(sounds().size(), 1u) << c.scene;
    EXPECT_EQ(g().totalExtend, 1);
    // Moves and seconds are whole numbers and can be compared exactly. The speed scale moves with
    // the frames, so it is left out.
    if (c.scene != "dolve-speed") {
      EXPECT_EQ(c.budget(round(), board()), budget) << c.scene;
    }
  }
  // This reads the screen the loop left open, so the speed case has to stay last in the table.
  EXPECT_EQ(screen().hud().budgetNumber().text(), "1") << "speed: the level is unchanged";
}

TEST_F(PowerUps, ExtendInMovesModeReadsMovesLeftAfterwards) {
  dolve::RoundProbe::setMovesLeft(round(), 1);
  press(extendButton());
  EXPECT_EQ(screen().hud().budgetNumber().text(), "6");
  EXPECT_EQ(screen().hud().budgetLabel().text(), "MOVES LEFT");
}

TEST_F(PowerUps, SpeedExtendGivesBackItsShrinkWithoutACapButTheBlocksGrowOnlyToFullSize) {
  startMode("dolve-speed");
  board().imageScale = 0.5;
  press(extendButton());
  // The shrink is held back right after the extend and runs again by 320 ms. The scale should then
  // be near 0.5 + 2/3, and a cap at 1 would fail the check for more than 1.1.
  EXPECT_FALSE(round().applyShrink());
  game->wait(320);
  EXPECT_TRUE(round().applyShrink());
  EXPECT_GT(board().imageScale, 1.1) << "the time is given back in full";
  auto& image = dolve::Board::imageOf(*board().blockGroup().children().front());
  EXPECT_FLOAT_EQ(image.xScale, 1) << "shown at full size, not past it";
  // While the time above full size runs out they stay at full size, then shrink again.
  game->wait(1500);
  EXPECT_GT(board().imageScale, 1);
  EXPECT_FLOAT_EQ(image.xScale, 1);
  // If 10 seconds are worth 2/3, each second takes about 0.067. The scale of about 1.167 is still
  // near 1.07 after the first 1.5 s, and these further 2.5 s bring it to about 0.9, below full
  // size.
  game->wait(2500);
  EXPECT_LT(board().imageScale, 1);
  EXPECT_FLOAT_EQ(image.xScale, static_cast<float>(board().imageScale));
}

TEST_F(PowerUps, OutOfStockPowerUpsLookUnavailableAndDoNothing) {
  // Both the stored counts and the running totals are emptied before the scene is opened again, so
  // the new screen finds no stock in either.
  g().records.paintItems = 0, g().records.extendItems = 0;
  g().totalPaint = 0, g().totalExtend = 0;
  game->engine->scenes().open("dolve");
  game->engine->settle();
  game->wait(600);
  EXPECT_EQ(bar().extend.button->frame(), 2);
  EXPECT_EQ(bar().paint.button->frame(), 2);
  press(extendButton());
  press(paintButton());
  EXPECT_EQ(sounds(), (std::vector<std::string>{"sfx_click2.wav", "sfx_click2.wav"}));
  EXPECT_EQ(round().movesLeft(), 20);
  EXPECT_FALSE(round().paintMode());
}

TEST_F(PowerUps, ThePaletteOpensSelectsAndPaintsOneBlock) {
  setBoard(screen(), triple);
  openPalette();
  EXPECT_TRUE(round().paintMode());
  // Once the slide is over, the palette's two groups stand inside the screen and the usual bars
  // 100 beyond its top and bottom edges.
  EXPECT_EQ(screen().paintGroup().y, g().h - 70);
  EXPECT_EQ(screen().paintTopGroup().y, 60);
  EXPECT_EQ(screen().topGroup().y, -100);
  EXPECT_EQ(screen().bottomGroup().y, g().h + 100);
  EXPECT_TRUE(screen().paintBackground().visible);

  press(swatch(4));  // blue
  EXPECT_EQ(round().paintColor(), "blue");
  // The palette's children are indexed by swatch number. Frame 2 marks the chosen colour, and
  // choosing another must put the former one back to frame 1.
  auto& sprites = screen().paintGroup().children();
  EXPECT_EQ(static_cast<engine::Sprite&>(*sprites[4]).frame(), 2);
  press(swatch(0));  // red instead
  EXPECT_EQ(round().paintColor(), "red");
  EXPECT_EQ(static_cast<engine::Sprite&>(*sprites[4]).frame(), 1);
  EXPECT_EQ(static_cast<engine::Sprite&>(*sprites[0]).frame(), 2);

  // Paint the green at (3,0) red: it pops in over 400 ms; nothing falls and nothing clears.
  press(cell(3, 0));
  Rows painted = triple;
  painted[0][3] = 'R';
  EXPECT_EQ(boardRows(screen()), painted);
  EXPECT_FALSE(round().paintMode());
  EXPECT_TRUE(board().boardReady());
  EXPECT_EQ(g().totalPaint, 1);
  EXPECT_EQ(game->storedRecords()["paintItems"], 1);
  EXPECT_EQ(round().movesLeft(), 19) << "a paint costs a move in moves mode";
  EXPECT_EQ(analytics().back(), "Use Paint");
  EXPECT_EQ(sounds().back(), "sfx_bloop.wav");
  // The scale has to be read before any wait, while the block is still growing. The same block is
  // then followed to its resting scale.
  engine::DisplayObject* fresh = board().blockAt(3, 0);
  EXPECT_LT(fresh->xScale, 0.88f);
  game->wait(400);
  EXPECT_FLOAT_EQ(fresh->xScale, 0.88f);
  game->wait(100);
  EXPECT_EQ(screen().bottomGroup().y, g().h - 60);
  EXPECT_EQ(g().totalScore, 0) << "a painted group clears only when tapped";
}

TEST_F(PowerUps, ControlsParkedOffTheScreenCannotBeTouched) {
  // The palette waits below the screen: a touch there picks no colour.
  press({swatch(0).x, g().h + 100});
  EXPECT_FALSE(round().paintColorChosen());
  // With the palette open the pause button waits below the screen: a touch there, or one that
  // begins there and slides onto the screen, pauses nothing.
  openPalette();
  press({pauseButton().x, g().h + 40});
  // This touch ends on the screen, so the pause button must not react to it merely because it slid
  // into view.
  eng().touchBegan(pauseButton().x, g().h + 40);
  eng().touchMoved(pauseButton().x, g().h - 200);
  eng().touchEnded(pauseButton().x, g().h - 200);
  game->wait(100);
  EXPECT_FALSE(screen().paused());
  // Neither touch closes the palette either, whereas a press on a block with no colour chosen
  // does.
  EXPECT_TRUE(round().paintMode());
}

TEST_F(PowerUps, PaintingTheSameColourOrWithNoColourSpendsNothing) {
  setBoard(screen(), triple);
  openPalette();
  press(swatch(0));   // red
  press(cell(0, 0));  // already red
  EXPECT_FALSE(round().paintMode());
  EXPECT_EQ(g().totalPaint, 2);
  EXPECT_EQ(round().movesLeft(), 20);

  // The bar needs this time to slide back, or the paint button would not yet be in place for the
  // next press.
  game->wait(500);
  openPalette();
  press(swatch(2));
  press(swatch(2));  // deselected
  EXPECT_FALSE(round().paintColorChosen());
  press(cell(3, 0));
  EXPECT_EQ(boardRows(screen()), triple);
  EXPECT_FALSE(round().paintMode()) << "the touch ended off the palette";
  EXPECT_EQ(g().totalPaint, 2);
}

TEST_F(PowerUps, TheLastPaintSetsFrameTwoAndAGroupOfTenGivesItBack) {
  g().totalPaint = 1;
  setBoard(screen(), triple);
  openPalette();
  press(swatch(5));
  press(cell(3, 0));
  EXPECT_EQ(g().totalPaint, 0);
  EXPECT_EQ(bar().paint.button->frame(), 2);
  game->wait(500);
  openPalette();
  EXPECT_FALSE(round().paintMode()) << "no stock, no palette";

  // The two rows of five reds form one group of ten. No other neighbouring cells match, so the
  // paint gained can come only from this tap.
  setBoard(screen(), {"RRRRRG", "RRRRRB", "GBYOPG", "BYOPGB", "YOPGBY", "OPGBYO", "PGBYOP"});
  tapCell(0, 0);
  game->wait(5);
  EXPECT_EQ(g().totalPaint, 1);
  EXPECT_EQ(bar().paint.button->frame(), 1);
}

TEST_F(PowerUps, PaintingWithTheLastMoveEndsTheRound) {
  dolve::RoundProbe::setMovesLeft(round(), 1);
  setBoard(screen(), triple);
  openPalette();
  press(swatch(5));
  testing_support::Point p = cell(3, 0);
  eng().touchBegan(p.x, p.y);
  // The time is taken between the touch's two halves, with no frame in between, because the
  // scene's opening is checked against it exactly, 310 ms later.
  double painted = eng().now();
  eng().touchEnded(p.x, p.y);
  EXPECT_EQ(round().movesLeft(), 0);
  EXPECT_FALSE(board().boardReady());
  game->wait(310);
  EXPECT_EQ(scenesOpened().back(), "endgame");
  EXPECT_DOUBLE_EQ(events("scene").back()["t"].get<double>(), painted + 310);
}

TEST_F(PowerUps, TheRoundCanEndWhileThePaletteIsOpen) {
  startMode("dolve-timed");
  setBoard(screen(), triple);
  dolve::RoundProbe::setTimeLeft(round(), 1);
  openPalette();
  press(swatch(5));
  // With the slide's 500 ms this outlasts the one second left, so the clock must go on running
  // behind the open palette.
  game->wait(1000);
  EXPECT_EQ(round().timeLeft(), 0);
  press(cell(3, 0));
  EXPECT_EQ(boardRows(screen()), triple) << "blocks can no longer be painted";
  EXPECT_EQ(g().totalPaint, 2);
}

TEST_F(PowerUps, PowerUpsIgnoreATouchThatHoldsABlock) {
  Point b = cell(0, 6);
  eng().touchBegan(b.x, b.y);
  game->frame();
  eng().touchEnded(extendButton().x, extendButton().y);
  EXPECT_FALSE(round().extendUsed());
  EXPECT_EQ(g().totalExtend, 2);
}

TEST_F(PowerUps, ThePaletteHandlerChecksWhatItWasGiven) {
  // A palette colour's field on something that is not a two-frame swatch is refused, not cast.
  engine::Image& stray = screen().paintGroup().addImage("paint_red.png", 74, 74);
  // The stray image carries a proper colour, so its data alone gives no ground to refuse it; what
  // sets it apart is the kind of object it is.
  auto data = std::make_unique<dolve::Swatch>();
  data->colorname = "red";
  stray.setData(std::move(data));
  engine::TouchEvent e;
  e.phase = engine::TouchEvent::Phase::Ended;
  e.target = &stray;
  round().doPaint(e);
  EXPECT_FALSE(round().paintColorChosen());
  EXPECT_FALSE(round().paintColor());
}

TEST_F(PowerUps, StockChangesSurviveQuit) {
  press(extendButton());
  press(pauseButton());
  game->wait(500);
  press(pauseMenuButton(2));  // QUIT
  EXPECT_EQ(scenesOpened().back(), "menu");
  // The count is read after the menu has opened, so leaving the round must not write the earlier
  // stock back.
  EXPECT_EQ(game->storedRecords()["extendItems"], 1);
}

}  // namespace
