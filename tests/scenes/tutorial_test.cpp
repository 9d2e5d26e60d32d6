// The tutorial as a first-time player meets it: tapping on screen 1, mixing on screen 2, the
// power-ups of screen 3 and the question of screen 4, played by touches on the virtual clock.

#include <gtest/gtest.h>

#include "scenes/howtoplay1.h"
#include "scenes/howtoplay2.h"
#include "scenes/tutorial.h"
#include "tests/support/screen_fixture.h"

namespace {

using Rows = std::vector<std::string>;

struct Point {
  float x, y;
};

// Boards are compared as rows of colour letters, while touches are aimed at screen points worked
// out from where the board group stands. The logical board changes at once and the drawn blocks
// follow over time, so tests check the rows right after a touch and wait on the virtual clock
// before checking positions, instructions or the next scene.
class Tutorial : public testing_support::ScreenTest {
 protected:
  void SetUp() override { start("howtoplay1"); }

  /// A fresh game with the screen on display and slid in.
  void start(const std::string& scene) {
    // A new game for each call also empties the event log, so sounds() and clicks() start from
    // nothing in every case of a loop.
    startGame();
    show(scene);
  }

  // The cast is unchecked: the current scene must be a tutorial screen, and the reference must be
  // fetched again after a change of scene.
  dolve::TutorialScreen& screen() { return *static_cast<dolve::TutorialScreen*>(eng().scenes().current()); }
  template <class T>
  T& screenAs() {
    // T has to be the class of the scene on display; nothing checks it.
    return *static_cast<T*>(eng().scenes().current());
  }
  // Row 0 is the top row and a dot is an empty cell: in ".GGY." over "RRRGB", cell (3, 0) is the
  // yellow and cell (3, 1) the green below it.
  Rows board() { return screen().boardRows(); }

  /// The centre of a cell on the screen, once the board has slid in.
  Point cell(int col, int row) {
    // The group's placement is read at the time of the call, so a point taken while the board
    // slides is soon out of date.
    engine::Placement p = engine::placementOf(screen().boardGroup());
    return {static_cast<float>(p.tx) + screen().cellX(col), static_cast<float>(p.ty) + screen().cellY(row)};
  }
  void tapCell(int col, int row) {
    Point p = cell(col, row);
    game->tap(p.x, p.y);
  }
  /// The instruction on display, once its slide has finished.
  std::string instructionShown() {
    // An instruction counts only when it stands exactly at the middle of the screen. While one is
    // still sliding none may match, and the result is then an empty string.
    for (engine::Text* t : screen().instructions())
      if (t->x == g().w / 2) return t->text();
    return {};
  }
  std::vector<std::string> sounds() {
    std::vector<std::string> out;
    // The list covers the whole game so far, so later checks in a test compare growing totals.
    for (auto& e : eng().events().ofType("sound")) out.push_back(e["file"]);
    return out;
  }
  std::vector<engine::Text*> texts() { return testing_support::texts(eng()); }
};

// Screen 1 -------------------------------------------------------------------------------------

TEST_F(Tutorial, ScreenOneClearsTheRedsThenTheGreens) {
  EXPECT_EQ(board(), (Rows{".GGY.", "RRRGB"}));
  EXPECT_EQ(instructionShown(), "Tap on the red blocks.");
  EXPECT_NE(textShowing("Playing Dolve is as easy as matching colors. Tap on combinations of three or more matching "
                        "blocks to remove the blocks and score points."),
            nullptr);
  EXPECT_EQ(screen().upper().y, g().h / 2 - 270);
  EXPECT_EQ(screen().lower().y, g().h / 2 + 10);

  // A green before the reds, the yellow and the blue do nothing.
  for (auto [col, row] : {std::pair{1, 0}, {3, 1}, {3, 0}, {4, 1}}) tapCell(col, row);
  // Gives a clear or a change of instruction started by mistake the time to show before the board
  // is checked.
  game->wait(600);
  EXPECT_EQ(board(), (Rows{".GGY.", "RRRGB"}));
  EXPECT_TRUE(sounds().empty());
  EXPECT_FALSE(screenAs<dolve::HowToPlay1>().redsCleared());

  // Any block of the group will do; this is the middle red. Its row loses columns 0 to 2, and the
  // greens at (1, 0) and (2, 0) drop into it next to the one at (3, 1). The yellow rests on that
  // green and stays.
  tapCell(1, 1);
  EXPECT_EQ(board(), (Rows{"...Y.", ".GGGB"})) << "the two greens fall beside the third";
  EXPECT_EQ(sounds(), (std::vector<std::string>{"sfx_click2.wav"}));
  engine::Text* points = textShowing("+3");
  ASSERT_NE(points, nullptr);
  game->wait(600);
  // The rows above were already right at the tap; this checks that the drawn block has arrived in
  // its cell.
  EXPECT_EQ(screen().blockAt(1, 1)->y, screen().cellY(1));
  EXPECT_EQ(instructionShown(), "Now tap the green blocks.");
  // The old instruction has left to the left, its centre half a screen width beyond the edge.
  EXPECT_EQ(screen().instructions()[0]->x, -g().w / 2);
  game->wait(500);
  EXPECT_EQ(textShowing("+3"), nullptr) << "the points are gone once faded";

  tapCell(2, 1);
  EXPECT_EQ(board(), (Rows{".....", "...YB"}));
  EXPECT_EQ(sounds().size(), 2u);
  // The two waits bracket the change of scene: after 490 ms both layers are already off the screen
  // but the scene is still the first one, and 20 ms later the next has taken over.
  game->wait(490);
  EXPECT_EQ(current(), "howtoplay1");
  EXPECT_EQ(screen().upper().y, -300);
  EXPECT_EQ(screen().lower().y, g().h + 500);
  game->wait(20);
  EXPECT_EQ(current(), "howtoplay2");
}

TEST_F(Tutorial, TheFloatingPointsRiseAndFade) {
  tapCell(0, 1);
  engine::Text* points = textShowing("+3");
  ASSERT_NE(points, nullptr);
  EXPECT_EQ(points->style().font, "Oswald-Light");
  EXPECT_EQ(points->style().size, 48);
  float startY = g().h / 2 - 40;
  // Not an exact match, because the text may already have risen a little in the frames the tap
  // takes.
  EXPECT_LE(points->y, startY);
  // Halfway through, the text must have left its start and be partly faded, neither opaque nor
  // gone.
  game->wait(250);
  EXPECT_LT(points->y, startY);
  EXPECT_GT(points->alpha, 0);
  EXPECT_LT(points->alpha, 1);
  game->wait(300);
  // The pointer is still used here, so the text must outlast its rise of 40 units; the test of
  // screen 1 checks that it is removed later.
  EXPECT_EQ(points->y, startY - 40);
}

TEST_F(Tutorial, ABlockGreysWhilePressedAndWhitensWhereverTheTouchEnds) {
  Point p = cell(3, 0);
  // The yellow is no part of the task on this screen, yet it must react to a press like the
  // others.
  engine::DisplayObject* yellow = screen().blockAt(3, 0);
  eng().touchBegan(p.x, p.y);
  game->frame();
  EXPECT_EQ(yellow->tint, (engine::Color{0.8f, 0.8f, 0.8f, 1}));
  // The finger goes 300 units up, far off the block, so the release has to reach the block that
  // was pressed and not whatever lies under the finger.
  eng().touchMoved(p.x, p.y - 300);
  game->frame();
  eng().touchEnded(p.x, p.y - 300);
  game->frame();
  EXPECT_EQ(yellow->tint, (engine::Color{1, 1, 1, 1}));
}

// Screen 2 -------------------------------------------------------------------------------------

class MixingScreen : public Tutorial {
 protected:
  void SetUp() override { start("howtoplay2"); }
  dolve::HowToPlay2& mixing() { return screenAs<dolve::HowToPlay2>(); }
  /// Presses on a cell, moves by (dx, dy) over `frames` frames, releases there.
  void drag(int col, int row, float dx, float dy, int frames = 18) { drag(cell(col, row), dx, dy, frames); }
  /// The same from a point.
  void drag(Point p, float dx, float dy, int frames = 18) {
    game->slide(p.x, p.y, dx, dy, frames);
    game->frame();
  }
  /// Every block stands in its cell.
  void expectBlocksInTheirCells() {
    for (engine::DisplayObject* b : screen().blocks()) {
      auto* f = b->data<dolve::TutorialBlock>();
      EXPECT_EQ(b->x, screen().cellX(f->col)) << dolve::colorName(f->color) << " " << f->col << f->row;
      EXPECT_EQ(b->y, screen().cellY(f->row)) << dolve::colorName(f->color) << " " << f->col << f->row;
      EXPECT_EQ(b->tint, (engine::Color{1, 1, 1, 1}));
    }
  }
  const Rows start2{".YPP.", "GPRBP"};
};

TEST_F(MixingScreen, EitherVariantOfEachMixReachesTheSameBoard) {
  struct Variant {
    const char* name;
    int col, row;
    float dx, dy;
    Rows after;
  };
  const float s = 96 * 0.6f;  // past half a cell
  // The dragged block leaves its cell and the target turns purple, then the column left behind
  // falls. Red onto blue empties (2, 1), so the purple above it drops; blue onto red empties (3,
  // 1) and the other purple drops. The bottom row is "GPPPP" both ways, and only the top row
  // differs.
  const Variant first[] = {
      {"red onto blue", 2, 1, s, 0, {".Y.P.", "GPPPP"}},
      {"blue onto red", 3, 1, -s, 0, {".YP..", "GPPPP"}},
  };
  // Starting from ".BPR." over "GYGGR", the upward mix leaves a green at (1, 0) that falls into
  // the emptied cell, while the downward mix makes it in the bottom row directly. Both end on the
  // same board.
  const Variant third[] = {
      {"yellow up onto blue", 1, 1, 0, -s, {"..PR.", "GGGGR"}},
      {"blue down onto yellow", 1, 0, 0, s, {"..PR.", "GGGGR"}},
  };
  // Two ways for each mix make four complete runs of the screen, each in a new game.
  for (const Variant& a : first)
    for (const Variant& b : third) {
      SCOPED_TRACE(std::string(a.name) + ", then " + b.name);
      start("howtoplay2");
      EXPECT_EQ(board(), start2);
      EXPECT_EQ(instructionShown(), "Drag the red and blue blocks together.");

      drag(a.col, a.row, a.dx, a.dy);
      EXPECT_EQ(board(), a.after);
      EXPECT_EQ(mixing().step(), 2);
      EXPECT_TRUE(sounds().empty()) << "a mix is silent";
      game->wait(600);
      expectBlocksInTheirCells();
      EXPECT_EQ(instructionShown(), "Now tap the purple blocks.");

      // Five purples are connected here, four in the bottom row and one above, which gives seven
      // points. The yellow at (1, 0) then falls beside the green.
      tapCell(4, 1);
      EXPECT_EQ(board(), (Rows{".....", "GY..."}));
      EXPECT_NE(textShowing("+7"), nullptr);
      EXPECT_EQ(sounds(), (std::vector<std::string>{"sfx_click2.wav"}));
      game->wait(370);  // 400 ms after the release, the new blocks
      EXPECT_EQ(mixing().step(), 2);
      game->wait(20);
      // The green and the yellow that were left stay where they are. The new blocks fill the
      // bottom row and put a blue directly above the yellow, ready for the next mix.
      EXPECT_EQ(board(), (Rows{".BPR.", "GYGGR"}));
      EXPECT_EQ(mixing().step(), 3);
      EXPECT_EQ(sounds().back(), "sfx_bloop.wav");
      // Blocks arrive at scale 0 and grow to blockSize, so a frame later the scale must lie
      // strictly between the two.
      engine::DisplayObject* grown = screen().blockAt(2, 0);
      game->frame();
      EXPECT_GT(grown->xScale, 0);
      EXPECT_LT(grown->xScale, g().blockSize()) << "growing in";
      game->wait(600);
      EXPECT_EQ(grown->xScale, g().blockSize());
      EXPECT_EQ(instructionShown(), "Drag the blue and yellow blocks together.");

      drag(b.col, b.row, b.dx, b.dy);
      EXPECT_EQ(board(), b.after);
      EXPECT_EQ(mixing().step(), 4);
      game->wait(600);
      expectBlocksInTheirCells();
      EXPECT_EQ(instructionShown(), "Now tap the green blocks.");

      // The bottom row holds four connected greens, worth five points.
      tapCell(0, 1);
      EXPECT_NE(textShowing("+5"), nullptr);
      // One sound for the purples, one for the new blocks and one for the greens; neither mix adds
      // any.
      EXPECT_EQ(sounds().size(), 3u);
      game->wait(510);
      EXPECT_EQ(current(), "howtoplay3");
    }
}

TEST_F(MixingScreen, EveryOtherDragPutsTheBlockBackAndTheStepStays) {
  struct Case {
    const char* name;
    int col, row;
    float dx, dy;
  };
  // Only red and blue mix at this step, and only when carried more than half of the 96 unit cell:
  // 40 and the exact 48 both fall short. The other cases drag towards a purple neighbour, off the
  // board, or not at all.
  const Case cases[] = {
      {"red left", 2, 1, -60, 0},
      {"red up", 2, 1, 0, -60},
      {"red down, off the board", 2, 1, 0, 60},
      {"red right, under half a cell", 2, 1, 40, 0},
      {"red right, exactly half a cell", 2, 1, 48, 0},
      {"red right, then mostly down", 2, 1, 25, 200},  // locked horizontal at 25 units
      {"blue right", 3, 1, 60, 0},
      {"purple onto red", 1, 1, 60, 0},
      {"yellow down", 1, 0, 0, 60},
      {"red tapped", 2, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new game for each case, so that one case cannot leave its step or board to the next.
    start("howtoplay2");
    drag(c.col, c.row, c.dx, c.dy);
    EXPECT_EQ(mixing().step(), 1);
    EXPECT_EQ(board(), start2);
    EXPECT_EQ(mixing().selectedBlock(), nullptr);
    expectBlocksInTheirCells();
    EXPECT_TRUE(sounds().empty());
  }
}

TEST_F(MixingScreen, ABlockFollowsTheFingerOnOneAxisAtMostOneCellAndStillMixesThere) {
  Point p = cell(2, 1);
  engine::DisplayObject* red = screen().blockAt(2, 1);
  eng().touchBegan(p.x, p.y);
  game->frame();
  EXPECT_EQ(red->tint, (engine::Color{0.8f, 0.8f, 0.8f, 1}));
  EXPECT_EQ(mixing().selectedBlock(), red);
  eng().touchMoved(p.x + 20, p.y + 10);  // exactly 20 units: not yet a drag
  game->frame();
  EXPECT_EQ(red->x, screen().cellX(2));
  eng().touchMoved(p.x + 60, p.y + 30);
  game->frame();
  // Once the drag begins the block takes up the finger's whole offset of 60 units, not just the 40
  // beyond the threshold.
  EXPECT_EQ(red->x, screen().cellX(2) + 60);
  EXPECT_EQ(red->y, screen().cellY(1)) << "locked to its row";
  eng().touchMoved(p.x + 250, p.y + 30);
  game->frame();
  EXPECT_EQ(red->x, screen().cellX(3)) << "one cell at most";
  // The finger is 250 units away, more than two cells, and the release still mixes with the direct
  // neighbour.
  eng().touchEnded(p.x + 250, p.y + 30);
  game->frame();
  EXPECT_EQ(mixing().step(), 2);
  EXPECT_EQ(board(), (Rows{".Y.P.", "GPPPP"}));
}

TEST_F(MixingScreen, ATouchTakenAwayPutsTheBlockBackAndJudgesNothing) {
  Point p = cell(2, 1);
  engine::DisplayObject* red = screen().blockAt(2, 1);
  eng().touchBegan(p.x, p.y);
  game->frame();
  // Six moves of 12 units carry the block 72 units, so an ordinary release here would have mixed
  // red and blue. Ending by cancellation must not.
  for (int i = 1; i <= 6; ++i) {
    eng().touchMoved(p.x + 12.0f * static_cast<float>(i), p.y);
    game->frame();
  }
  EXPECT_GT(red->x, screen().cellX(2) + 48) << "carried past half a cell";
  eng().touchCancelled();
  game->frame();
  EXPECT_EQ(mixing().step(), 1);
  EXPECT_EQ(board(), start2);
  EXPECT_EQ(mixing().selectedBlock(), nullptr);
  expectBlocksInTheirCells();
}

TEST_F(MixingScreen, OnlyATapClearsThePurples) {
  // Red onto blue leads to step 2, where the purples are waiting to be tapped.
  drag(2, 1, 60, 0);
  game->wait(600);
  // Dragged, a purple moves with the finger and comes back.
  Point p = cell(4, 1);
  engine::DisplayObject* purple = screen().blockAt(4, 1);
  eng().touchBegan(p.x, p.y);
  game->frame();
  eng().touchMoved(p.x - 30, p.y);
  game->frame();
  // 30 units are past the 20 that tell a drag from a tap, so the block follows and the release
  // does not clear the group.
  EXPECT_EQ(purple->x, screen().cellX(4) - 30);
  eng().touchEnded(p.x - 30, p.y);
  game->frame();
  EXPECT_EQ(purple->x, screen().cellX(4));
  EXPECT_EQ(mixing().step(), 2);
  EXPECT_EQ(board(), (Rows{".Y.P.", "GPPPP"}));
  // A touch that stays within 20 units on both axes is a tap.
  eng().touchBegan(p.x, p.y);
  game->frame();
  // 18 and 19 units are both under the limit, so the touch still counts as a tap and all five
  // purples go.
  eng().touchMoved(p.x + 18, p.y - 19);
  game->frame();
  eng().touchEnded(p.x + 18, p.y - 19);
  game->frame();
  EXPECT_EQ(board(), (Rows{".....", "GY..."}));
}

TEST_F(MixingScreen, WhileTheNewBlocksAreAwaitedEveryActionSnapsBack) {
  drag(3, 1, -60, 0);
  tapCell(1, 1);
  // Well inside the 400 ms before the new blocks appear, so the step is still 2 and the board is
  // half empty.
  game->wait(100);
  // The next step's mix, too early, on the yellow still falling.
  engine::DisplayObject* yellow = screen().blockAt(1, 1);
  // Aimed at the block's own placement, since cell() would give the place it is falling to and not
  // where it is now.
  engine::Placement at = engine::placementOf(*yellow);
  drag({static_cast<float>(at.tx), static_cast<float>(at.ty)}, 0, -60, 6);
  EXPECT_EQ(board(), (Rows{".....", "GY..."}));
  EXPECT_EQ(mixing().step(), 2);
  expectBlocksInTheirCells();
  // The early drag must not have upset the wait: the new blocks still come and the step moves on.
  game->wait(300);
  EXPECT_EQ(mixing().step(), 3);
}

TEST_F(Tutorial, WithSoundOffTheTutorialRunsTheSameSilently) {
  // The live flag and the stored one are set together, as the switch on the settings screen does.
  g().soundEnabled = g().records.soundEnabled = false;
  tapCell(0, 1);
  // Tapped without waiting for the fall: the rows have already changed, and this green never
  // moved, so its cell is right either way.
  tapCell(3, 1);
  game->wait(600);
  EXPECT_EQ(current(), "howtoplay2");
  auto& mixing = screenAs<dolve::HowToPlay2>();
  Point p = cell(2, 1);
  eng().touchBegan(p.x, p.y);
  for (int i = 1; i <= 10; ++i) {
    game->frame();
    // Ten moves of 7 units, written out because drag() belongs to the other fixture. The 70 units
    // are past half a cell, so red mixes with blue.
    eng().touchMoved(p.x + 7.0f * static_cast<float>(i), p.y);
  }
  eng().touchEnded(p.x + 70, p.y);
  game->frame();
  tapCell(1, 1);
  // Long enough for the 400 ms until the new blocks, whose arrival would otherwise be heard.
  game->wait(600);
  EXPECT_EQ(mixing.step(), 3);
  EXPECT_TRUE(sounds().empty());
}

// Screen 3 -------------------------------------------------------------------------------------

TEST_F(Tutorial, ScreenThreePresentsThePowerUpsAndGoesOnWithATouchAnywhere) {
  start("howtoplay3");
  for (const char* text : {"Use power-ups to extend your game and create bigger combos worth more points. ", "EXTEND",
                           "Adds 5 moves or 10 seconds to your round. Use once per round.", "PAINT",
                           "Changes the color of a single block. Uses one move.", "Tap anywhere to continue."})
    EXPECT_NE(textShowing(text), nullptr) << text;
  // Plain pointers into the lower layer's children. They are valid only as long as this screen, so
  // the loop below collects them again after each start.
  std::vector<engine::Sprite*> pictures;
  for (auto& c : screen().lower().children())
    if (c->kind() == engine::DisplayObject::Kind::Sprite) pictures.push_back(static_cast<engine::Sprite*>(c.get()));
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_EQ(pictures[0]->file, "powerup_extend.png");
  EXPECT_EQ(pictures[1]->file, "powerup_paint.png");
  for (engine::Sprite* s : pictures) EXPECT_EQ(s->frame(), 1);
  int ones = 0;
  for (engine::Text* t : texts()) ones += t->text() == "1";
  EXPECT_EQ(ones, 2);

  // Anywhere: a text, a picture, an empty corner.
  struct Where {
    const char* what;
    // A function, so that the point is worked out after the screen has been started again. The
    // picture case captures the vector by reference and therefore sees the pointers just
    // collected.
    std::function<Point()> point;
  };
  const Where wheres[] = {
      {"text",
       [&] {
         engine::Placement p = engine::placementOf(*textShowing("PAINT"));
         return Point{static_cast<float>(p.tx), static_cast<float>(p.ty)};
       }},
      {"picture",
       [&] {
         engine::Placement p = engine::placementOf(*pictures[0]);
         return Point{static_cast<float>(p.tx), static_cast<float>(p.ty)};
       }},
      {"corner",
       [] {
         return Point{5, 5};
       }},
  };
  for (const Where& w : wheres) {
    SCOPED_TRACE(w.what);
    start("howtoplay3");
    pictures.clear();
    for (auto& c : screen().lower().children())
      if (c->kind() == engine::DisplayObject::Kind::Sprite) pictures.push_back(static_cast<engine::Sprite*>(c.get()));
    Point p = w.point();
    game->tap(p.x, p.y);
    game->wait(510);
    EXPECT_EQ(current(), "howtoplay4");
  }
}

// Screen 4 -------------------------------------------------------------------------------------

TEST_F(Tutorial, ScreenFourCompletesTheTutorialBeforeAnyPress) {
  struct Case {
    const char* button;
    const char* next;
  };
  const Case cases[] = {{"LET'S PLAY", "menu"}, {"TELL ME AGAIN", "howtoplay1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    start("howtoplay4");
    // Showing the screen is enough to set the flag and write it, so a player who closes the game
    // without pressing either button has still completed the tutorial.
    EXPECT_TRUE(g().records.tutorialComplete);
    EXPECT_TRUE(game->storedRecords()["tutorialComplete"]);
    EXPECT_NE(textShowing("Are you ready to play Dolve?"), nullptr);
    EXPECT_EQ(where("LET'S PLAY").ty, g().h / 2 + 15);
    EXPECT_EQ(where("TELL ME AGAIN").ty, g().h / 2 + 115);
    press(c.button);
    EXPECT_EQ(clicks(), 1);
    game->wait(510);
    EXPECT_EQ(current(), c.next);
    EXPECT_TRUE(game->storedRecords()["tutorialComplete"]) << "never reset";
  }
}

// Leaving a replay -----------------------------------------------------------------------------

TEST_F(Tutorial, AReplayIsLeftToTheMenuByEscapeOrSkipAtAnyScreen) {
  enum class How { Escape, Skip };
  for (const char* scene : {"howtoplay1", "howtoplay2", "howtoplay3", "howtoplay4"})
    for (How how : {How::Escape, How::Skip}) {
      SCOPED_TRACE(std::string(scene) + (how == How::Escape ? " escape" : " skip"));
      // As a player gets there: the settings screen's HOW TO PLAY, once the tutorial is done.
      startGame();
      // This flag is what makes the run a replay. It must be set before the tutorial opens, as
      // without it there is neither a SKIP nor a way out by Escape.
      g().records.tutorialComplete = true;
      g().saveRecords();
      show("settings");
      press("HOW TO PLAY");
      game->wait(600);
      ASSERT_EQ(current(), "howtoplay1");
      if (std::string(scene) != "howtoplay1") show(scene);
      engine::Text* skip = textShowing("SKIP");
      ASSERT_NE(skip, nullptr);
      engine::Placement p = engine::placementOf(*skip);
      // The label is placed by its centre, so half its size is taken into account: its top edge
      // and its right edge must both lie on the screen.
      EXPECT_GT(p.ty - skip->size().height / 2, 0);
      EXPECT_LT(p.tx + skip->size().width / 2, g().w);
      // Getting here has already clicked, so the exit is measured as a difference. Either way out
      // must click exactly once.
      int before = clicks();
      if (how == How::Escape) {
        eng().keyPressed({engine::Key::Escape});
      } else {
        game->tap(static_cast<float>(p.tx), static_cast<float>(p.ty));
      }
      EXPECT_EQ(clicks(), before + 1);
      game->wait(520);
      EXPECT_EQ(current(), "menu");
      EXPECT_TRUE(game->storedRecords()["tutorialComplete"]);
    }
}

TEST_F(Tutorial, AFirstRunHasNoWayOutButThroughTheFourScreens) {
  // The fourth screen is left out because showing it completes the tutorial.
  for (const char* scene : {"howtoplay1", "howtoplay2", "howtoplay3"}) {
    SCOPED_TRACE(scene);
    start(scene);
    EXPECT_EQ(textShowing("SKIP"), nullptr);
    eng().keyPressed({engine::Key::Escape});
    // A change of scene takes about half a second, so an exit started by Escape would have shown
    // by now.
    game->wait(600);
    EXPECT_EQ(current(), scene);
  }
}

}  // namespace
