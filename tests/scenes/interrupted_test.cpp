// Animations interrupted by the player's next touch: a screen left while it still slides in, a
// mode chosen while the menu still arrives, two modes pressed at once, a block taken while it
// grows. Whatever was under way gives way to what the touch started, from where it had got to.

#include <gtest/gtest.h>

#include "scenes/howtoplay2.h"
#include "scenes/menu.h"
#include "scenes/tutorial.h"
#include "tests/support/screen_fixture.h"

namespace {

using testing_support::onScreen;

class Interrupted : public testing_support::ScreenTest {
 protected:
  /// Presses the button with this label that is on the screen, where it stands at this
  /// instant, while it moves.
  void pressNow(const std::string& label) {
    for (engine::Button* b : testing_support::buttonsNamed(eng(), label)) {
      engine::Placement p = onScreen(*b);
      if (p.tx < 0 || p.tx > g().w || p.ty < 0 || p.ty > g().h) continue;
      game->tap(static_cast<float>(p.tx), static_cast<float>(p.ty));
      return;
    }
    FAIL() << "no " << label << " on screen";
  }
};

// A standard screen left before its slide-in has ended ----------------------------------------

struct LeaveEarlyCase {
  const char* scene;
  const char* button;  ///< empty: a completed share slides it out through closeScene
  double after;        ///< ms after the screen appeared
};

TEST_F(Interrupted, AScreenLeftWhileSlidingInKeepsLeavingEveryFrame) {
  const LeaveEarlyCase cases[] = {
      {"gamescore-timed", "PLAY AGAIN", 150},
      {"gamescore-timed", "MENU", 150},
      {"gamescore", "PLAY AGAIN", 120},
      {"achievement-combo5", "CLOSE", 150},
      {"achievement-combo5", "", 200},
      {"gamescore", "", 100},
      {"settings", "MENU", 150},
      {"settings", "HOW TO PLAY", 300},
  };
  for (const LeaveEarlyCase& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + " " + c.button + " at " + std::to_string(c.after));
    startGame();
    g().gameMode = std::string(c.scene) == "gamescore" ? "moves" : "timed";
    g().achievementQueue = dolve::AchievementQueue({c.scene});
    g().achievementQueue.start();
    eng().scenes().open(c.scene);
    eng().settle();
    game->wait(c.after);
    dolve::StandardScreen& screen = standard().screen();
    engine::Ref<engine::Group> title(screen.titleGroup()), center(screen.centerGroup()), bottom(screen.bottomGroup());
    if (*c.button)
      pressNow(c.button);
    else
      g().closeScene();
    ASSERT_TRUE(standard().leaving());
    // From the press on, each layer only ever moves out of view, until it is out; looked at
    // every millisecond, as a picture may be drawn between two frames.
    float titleY = title->y, centerX = center->x, bottomY = bottom->y;
    for (int ms = 1; ms <= 480; ++ms) {
      game->wait(1);
      ASSERT_TRUE(title && center && bottom) << "gone after " << ms << " ms";
      ASSERT_LE(title->y, titleY) << "the title came back after " << ms << " ms";
      ASSERT_LE(center->x, centerX) << "the content came back after " << ms << " ms";
      ASSERT_GE(bottom->y, bottomY) << "the buttons came back after " << ms << " ms";
      titleY = title->y, centerX = center->x, bottomY = bottom->y;
    }
    // All but out, a few milliseconds before the next scene opens.
    EXPECT_NEAR(titleY, g().theme.titleOffscreen, 2);
    EXPECT_NEAR(centerX, -g().w - 100, 2);
    EXPECT_NEAR(bottomY, g().h + 500, 2);
  }
}

// The menu --------------------------------------------------------------------------------------

class MenuInterrupted : public Interrupted {
 protected:
  void SetUp() override {
    testing_support::HarnessOptions o;
    o.firstScene = "menu";
    game = std::make_unique<testing_support::GameHarness>(o);
    game->start();
  }
  dolve::Menu& menu() { return *static_cast<dolve::Menu*>(eng().scenes().current()); }
  /// The menu's layers stand where a menu slid in and untouched has them.
  void expectMenuAtRest() {
    EXPECT_EQ(menu().logo().x, g().w / 2);
    EXPECT_EQ(menu().logo().y, g().h / 2 - 270);
    EXPECT_EQ(menu().buttonGroup().x, 0);
    EXPECT_EQ(menu().buttonGroup().y, g().h / 2 - 20);
    EXPECT_EQ(menu().iconGroup().x, 0);
    EXPECT_EQ(menu().iconGroup().y, g().h - 55);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_GE(menu().introGroup(i).x, g().w) << "panel " << i;
  }
  /// The panels that cover part of the screen.
  std::vector<std::size_t> panelsInView() {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < 3; ++i)
      if (menu().introGroup(i).x > -g().w && menu().introGroup(i).x < g().w) out.push_back(i);
    return out;
  }
};

TEST_F(MenuInterrupted, AModeChosenWhileTheMenuArrivesComesBackToTheMenuAtRest) {
  for (double at : {100.0, 150.0, 400.0}) {
    SCOPED_TRACE(at);
    SetUp();
    game->wait(at);
    pressNow("MOVES MODE");
    game->wait(800);
    ASSERT_EQ(menu().introShown(), 0);
    EXPECT_EQ(menu().introGroup(0).x, 0);
    EXPECT_EQ(menu().introGroup(0).y, 0);
    pressNow("MENU");
    game->wait(800);
    expectMenuAtRest();
  }
}

TEST_F(MenuInterrupted, ASecondModePressedWhileThePanelOpensIsIgnored) {
  // The second press at these delays after the first still lands on a mode button.
  for (double gap : {0.0, 17.0, 33.0}) {
    SCOPED_TRACE(gap);
    SetUp();
    game->wait(700);
    pressNow("MOVES MODE");
    game->wait(gap);
    pressNow("TIMED MODE");
    game->wait(700);
    EXPECT_EQ(menu().introShown(), 0);
    EXPECT_EQ(panelsInView(), (std::vector<std::size_t>{0}));
    pressNow("MENU");
    game->wait(700);
    EXPECT_EQ(menu().introShown(), -1);
    EXPECT_EQ(panelsInView(), (std::vector<std::size_t>{}));
    expectMenuAtRest();
    EXPECT_EQ(current(), "menu");
  }
}

TEST_F(MenuInterrupted, APanelCalledBackWhileArrivingTurnsRoundWhereItStands) {
  game->wait(700);
  pressNow("SPEED MODE");
  game->wait(100);
  float reached = menu().introGroup(2).x;
  ASSERT_GT(reached, 0);
  ASSERT_LT(reached, g().w);
  pressNow("MENU");
  // From where it had got to, straight back out: never further in.
  for (int ms = 1; ms <= 600; ++ms) {
    game->wait(1);
    ASSERT_GE(menu().introGroup(2).x, reached) << ms;
    reached = menu().introGroup(2).x;
  }
  expectMenuAtRest();
}

// Tutorial screen 2: a block taken while it grows in -------------------------------------------

TEST_F(Interrupted, ABlockDraggedWhileItGrowsInStillGrowsToFullSize) {
  struct Case {
    double grownFor;  ///< ms of the grow before the finger takes the block
    int col, row;     ///< a grown block, not a mix of this step
    float dx, dy;
  };
  const Case cases[] = {{50, 2, 1, 0, -96}, {150, 3, 0, 60, 0}, {20, 4, 1, 0, -60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.grownFor) + " " + std::to_string(c.col) + std::to_string(c.row));
    startGame();
    show("howtoplay2");
    auto& screen = *static_cast<dolve::HowToPlay2*>(eng().scenes().current());
    auto cell = [&](int col, int row) {
      engine::Placement p = engine::placementOf(screen.boardGroup());
      return std::pair{static_cast<float>(p.tx) + screen.cellX(col), static_cast<float>(p.ty) + screen.cellY(row)};
    };
    // The first mix, then the purples tapped away; the new blocks grow in 400 ms later.
    auto [mx, my] = cell(2, 1);
    eng().touchBegan(mx, my);
    for (int i = 1; i <= 9; ++i) {
      game->frame();
      eng().touchMoved(mx + 96 * static_cast<float>(i) / 9, my);
    }
    eng().touchEnded(mx + 96, my);
    game->wait(400);
    auto [px, py] = cell(1, 1);
    game->tap(px, py);
    game->wait(400 + c.grownFor);
    engine::DisplayObject* block = screen.blockAt(c.col, c.row);
    ASSERT_TRUE(block);
    ASSERT_GT(block->xScale, 0);
    ASSERT_LT(block->xScale, g().blockSize());
    auto [bx, by] = cell(c.col, c.row);
    eng().touchBegan(bx, by);
    for (int i = 1; i <= 4; ++i) {
      game->frame();
      eng().touchMoved(bx + c.dx * static_cast<float>(i) / 4, by + c.dy * static_cast<float>(i) / 4);
    }
    eng().touchEnded(bx + c.dx, by + c.dy);
    game->wait(1200);
    ASSERT_EQ(screen.blockAt(c.col, c.row), block);
    EXPECT_EQ(block->xScale, g().blockSize());
    EXPECT_EQ(block->yScale, g().blockSize());
    EXPECT_EQ(block->x, screen.cellX(c.col));
    EXPECT_EQ(block->y, screen.cellY(c.row));
  }
}

}  // namespace
