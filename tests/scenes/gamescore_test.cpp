// The results screens: the result and the best line, the controls by platform, the rating
// gate, and leaving.

#include <gtest/gtest.h>

#include "app/modes.h"
#include "app/standard_screen.h"
#include "tests/support/fake_services.h"
#include "tests/support/screen_fixture.h"

namespace {

using engine::Platform;
using Strings = std::vector<std::string>;

// Shows the results screens for rounds that were never played and checks their texts, layout,
// buttons and rating prompt. start() builds a game with recording fakes, roundOver() sets the
// mode, the score and the best from before the round, and show() then opens the screen that
// compares them. That order matters, because start() replaces the globals and the screen reads
// them as it is built. The tests then press controls and compare the scenes, shares, views and
// prompts recorded. The restart test builds its two games by hand, to share one data directory.
class ResultsScreen : public testing_support::ScreenTest {
 protected:
  /// Starts the game with recording fakes in the service slots.
  void start(Platform platform = Platform::Other) {
    startGame(platform);
    // The recorders belong to the game that was just built, so they have to be set up again after
    // each start.
    recordShares();
    auto fake = std::make_unique<testing_support::FakeServices>();
    services = fake.get();
    g().services = std::move(fake);
  }
  /// A finished round of the mode with this result, and the best as it stood before it.
  void roundOver(const std::string& mode, int score, int best) {
    g().gameMode = mode;
    g().totalScore = score;
    dolve::Records stored;
    stored.bests[dolve::modeNamed(mode)->records.best] = best;
    // Only the run's copy of the bests is loaded. The stored records stay untouched, so a test can
    // tell which of the two the screen changes.
    g().shownBests.load(g().modes, stored);
  }

  /// The services views asked for.
  const Strings& views() const { return services->views; }
  testing_support::FakeServices* services = nullptr;
};

// A best is new only when the score is above the old one: 250 after 240 is greeted, 240 after 240
// is not. The share text names the best and not the result, so 30 after 100 shares 100. Speed
// needs at least level 2 for a greeting.
TEST_F(ResultsScreen, ShowsTheResultAndANewBestOrTheBestSoFar) {
  struct Case {
    const char* scene;
    const char* mode;
    int score, best;
    const char* title;
    const char* line;
    bool newBest;
    const char* shareText;
  };
  const Case cases[] = {
      {"gamescore", "moves", 250, 240, "MOVES MODE", "NEW HIGH SCORE!", true,
       "My best score in Moves mode is 250. Can you Dolve better?"},
      {"gamescore", "moves", 240, 240, "MOVES MODE", "HIGH SCORE: 240", false,
       "My best score in Moves mode is 240. Can you Dolve better?"},
      {"gamescore", "moves", 0, 0, "MOVES MODE", "HIGH SCORE: 0", false,
       "My best score in Moves mode is 0. Can you Dolve better?"},
      {"gamescore-timed", "timed", 30, 100, "TIMED MODE", "HIGH SCORE: 100", false,
       "My best score in Timed mode is 100. Can you Dolve better?"},
      {"gamescore-timed", "timed", 101, 100, "TIMED MODE", "NEW HIGH SCORE!", true,
       "My best score in Timed mode is 101. Can you Dolve better?"},
      // Level 1 is where every speed round starts: reaching it is no new best to greet, though
      // the best becomes 1.
      {"gamescore-speed", "speed", 1, 0, "SPEED MODE", "HIGHEST LEVEL: 1", false,
       "My highest level in Speed mode is 1. Can you Dolve better?"},
      {"gamescore-speed", "speed", 2, 0, "SPEED MODE", "NEW HIGHEST LEVEL!", true,
       "My highest level in Speed mode is 2. Can you Dolve better?"},
      {"gamescore-speed", "speed", 3, 7, "SPEED MODE", "HIGHEST LEVEL: 7", false,
       "My highest level in Speed mode is 7. Can you Dolve better?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + " " + std::to_string(c.score) + " after " + std::to_string(c.best));
    // The two share icons pressed below belong to the iOS layout.
    start(Platform::iOS);
    roundOver(c.mode, c.score, c.best);
    show(c.scene);
    EXPECT_EQ(shownTexts(), (Strings{c.title, std::to_string(c.score), c.line}));
    engine::Text* line = textShowing(c.line);
    // Stops here if the line is missing, since the next checks dereference it.
    ASSERT_TRUE(line);
    EXPECT_EQ(line->color, c.newBest ? g().theme.newHighFontColor : g().theme.copyFontColor);
    EXPECT_EQ(line->style().size, 32);
    EXPECT_EQ(textShowing(std::to_string(c.score))->style().font, g().theme.endScoreFont);
    EXPECT_EQ(textShowing(std::to_string(c.score))->style().size, 140);
    // Building the screen raises the run's copy to the higher of the two: 250 after 240 gives 250,
    // and 3 after 7 stays 7.
    EXPECT_EQ(g().shownBests.of(c.mode), std::max(c.score, c.best));
    EXPECT_EQ(g().records.bests["highscore"], 0) << "the stored best is the evaluation's business";

    press("share_twitter.png");
    press("share_facebook.png");
    EXPECT_EQ(shared, (Strings{c.shareText, c.shareText}));
  }
}

// The first showing raises the run's best from 240 to 250. On the second, 250 no longer beats it,
// so the line turns from the greeting into "HIGH SCORE: 250".
TEST_F(ResultsScreen, ASecondShowingForTheSameRoundShowsTheRoundsResultAsTheBest) {
  start(Platform::iOS);
  roundOver("moves", 250, 240);
  show("gamescore");
  ASSERT_TRUE(textShowing("NEW HIGH SCORE!"));
  show("achievement-share");  // a share completed here; its CLOSE comes back
  // With nothing queued this leads back to the results screen of the current mode.
  g().nextAchievement();
  game->wait(600);
  EXPECT_EQ(current(), "gamescore");
  EXPECT_EQ(shownTexts(), (Strings{"MOVES MODE", "250", "HIGH SCORE: 250"}));
}

TEST_F(ResultsScreen, BuildingItEmptiesTheAchievementQueue) {
  start();
  roundOver("timed", 10, 0);
  g().achievementQueue = dolve::AchievementQueue({"achievement-firstgame", "achievement-combo5"});
  g().achievementQueue.start();
  // Steps through the queue first, so that the zeros below show the screen's reset and not a queue
  // that was never used.
  g().achievementQueue.next(), g().achievementQueue.next();
  show("gamescore-timed");
  EXPECT_TRUE(g().achievementQueue.achievementsList().empty());
  EXPECT_EQ(g().achievementQueue.currentAchievement(), 0);
  EXPECT_EQ(g().achievementQueue.achievementsListLength(), 0);
  // An emptied queue is what makes this return to the results screen; entries left over would
  // bring back achievements already seen.
  g().nextAchievement();  // as the share achievement screen's CLOSE does
  game->wait(600);
  EXPECT_EQ(scenesOpened().back(), "gamescore-timed");
}

TEST_F(ResultsScreen, TheControlsAndWhereTheyRestByPlatform) {
  struct Control {
    const char* name;
    float y;  // resting centre on screen
  };
  struct Case {
    Platform platform;
    std::vector<Control> controls;
    float raise;  // of the result block above the middle of the screen
  };
  const float h = 960;
  // The buttons stack upwards in steps of 100 from 100 above the bottom edge. Android has a SHARE
  // button in the stack, which pushes PLAY AGAIN up to 400 above the edge, and its result block is
  // raised the most. A y of 0 marks an icon whose height is checked against the score further
  // down.
  const std::vector<Case> cases = {
      {Platform::Android,
       {{"MENU", h - 100}, {"LEADERBOARD", h - 200}, {"SHARE", h - 300}, {"PLAY AGAIN", h - 400}},
       90},
      {Platform::iOS,
       {{"MENU", h - 100},
        {"LEADERBOARD", h - 200},
        {"PLAY AGAIN", h - 300},
        {"share_twitter.png", 0},
        {"share_facebook.png", 0}},
       40},
      {Platform::Other, {{"MENU", h - 100}, {"LEADERBOARD", h - 200}, {"PLAY AGAIN", h - 300}}, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(engine::platformName(c.platform));
    start(c.platform);
    roundOver("moves", 120, 300);
    show("gamescore");
    for (const Control& control : c.controls) {
      engine::Placement p = where(control.name);
      if (control.y > 0) {
        EXPECT_EQ(p.ty, control.y) << control.name;
      }
      // The icons sit 60 to either side of the middle, and the other controls are centred.
      EXPECT_EQ(p.tx, control.name == std::string("share_twitter.png")    ? g().w / 2 - 60
                      : control.name == std::string("share_facebook.png") ? g().w / 2 + 60
                                                                          : g().w / 2)
          << control.name;
    }
    // Counting the buttons in the view catches an extra one that the table doesn't list, such as a
    // SHARE on iOS.
    int all = 0;
    testing_support::eachObject(eng().scenes().current()->view(), [&](engine::DisplayObject& o) {
      if (dynamic_cast<engine::Button*>(&o)) ++all;
    });
    EXPECT_EQ(all, static_cast<int>(c.controls.size()));

    // The score, its line and any icons make one block, centred and raised.
    engine::Placement score = testing_support::onScreen(*textShowing("120"));
    engine::Placement line = testing_support::onScreen(*textShowing("HIGH SCORE: 300"));
    EXPECT_EQ(line.ty - score.ty, 130);
    if (c.platform == Platform::iOS) {
      EXPECT_EQ(where("share_twitter.png").ty - score.ty, 240);
    }
    engine::Group& center = standard().screen().centerGroup();
    // The block's height is halved around the middle of the screen, then the raise is taken off.
    // On a 960 high screen a block 300 high would start at 480 - 150 - 90 = 240 on Android.
    EXPECT_NEAR(center.y, g().h / 2 - center.box().height() / 2 - c.raise, 0.01);
    // Nothing of the result block reaches the highest button.
    engine::Placement top = where("PLAY AGAIN");
    // The box is in the group's own coordinates, so the group's y is added to get its lower edge
    // on screen. PLAY AGAIN is the highest button on each platform, and half its height leads from
    // its centre to its top.
    EXPECT_LT(center.y + center.box().maxY, top.ty - g().theme.buttonH / 2);
  }
}

TEST_F(ResultsScreen, LeaderboardOpensTheModesBoardAndTheScreenStays) {
  // The ids are written out here and not taken from the mode table, so a changed or swapped entry
  // there fails the test.
  const std::pair<const char*, std::string> modes[] = {
      {"moves", "CgkDolveBoard001"},
      {"timed", "CgkDolveBoard002"},
      {"speed", "CgkDolveBoard003"},
  };
  for (auto [mode, id] : modes) {
    SCOPED_TRACE(mode);
    start();
    roundOver(mode, 5, 9);
    show(dolve::modeNamed(mode)->resultsScene);
    press("LEADERBOARD");
    // Longer than the slide-out of 510 ms, so a screen that wrongly left would be gone by now.
    game->wait(600);
    EXPECT_EQ(views(), Strings{"leaderboards:" + id});
    EXPECT_EQ(current(), dolve::modeNamed(mode)->resultsScene);
    EXPECT_EQ(clicks(), 1);
  }
}

// The next scene opens 510 ms after the button is released. One millisecond earlier the results
// screen is still current.
TEST_F(ResultsScreen, PlayAgainStartsTheModeAgainOnceTheSlideOutHasFinished) {
  const std::pair<const char*, const char*> modes[] = {
      {"moves", "dolve"}, {"timed", "dolve-timed"}, {"speed", "dolve-speed"}};
  for (auto [mode, scene] : modes) {
    SCOPED_TRACE(mode);
    start();
    roundOver(mode, 5, 9);
    show(dolve::modeNamed(mode)->resultsScene);
    // The release time is kept because the waits below are measured from it, whatever other
    // presses come in between.
    double released = press("PLAY AGAIN");
    game->wait(100);
    press("LEADERBOARD");  // sliding away: ignored
    EXPECT_TRUE(views().empty());
    waitUntil(released + 509);
    EXPECT_EQ(current(), dolve::modeNamed(mode)->resultsScene);
    game->wait(1);
    EXPECT_EQ(current(), scene);
  }
}

// The second press falls within the slide-out and must not open the menu again, so the requests
// are counted as well as the final scene.
TEST_F(ResultsScreen, MenuAsksForTheMenuOnce) {
  start();
  roundOver("moves", 5, 9);
  show("gamescore");
  press("MENU");
  game->wait(200);
  press("MENU");  // during the slide-out: ignored
  game->wait(600);
  EXPECT_EQ(current(), "menu");
  Strings asked = scenesOpened();
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "menu"), 1);
}

// The prompt needs at least 8 finished games and the flag still set. It takes the place of
// leaving: the first press shows it and stays, the second starts the next round. With 7 games, or
// with the flag cleared, the first press leaves at once.
TEST_F(ResultsScreen, TheRatingPromptComesOnceFromTheEighthFinishedGame) {
  struct Case {
    int gamesPlayed;
    bool ratingEnabled;
    bool prompted;  // the first press shows the prompt and stays
  };
  const Case cases[] = {{7, true, false}, {8, true, true}, {30, true, true}, {8, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.gamesPlayed) + (c.ratingEnabled ? " enabled" : " shown before"));
    start();
    g().gamesPlayed = c.gamesPlayed;
    g().records.ratingEnabled = c.ratingEnabled;
    roundOver("moves", 5, 9);
    show("gamescore");
    press("PLAY AGAIN");
    game->wait(600);
    EXPECT_EQ(ratingPrompts, c.prompted ? 1 : 0);
    EXPECT_EQ(current(), c.prompted ? "gamescore" : "dolve");
    // Showing the prompt clears the flag; a press that shows none leaves it as it was.
    EXPECT_EQ(g().records.ratingEnabled, c.ratingEnabled && !c.prompted);
    if (c.prompted) {
      EXPECT_EQ(game->storedRecords()["ratingEnabled"], false) << "saved at once";
      press("PLAY AGAIN");
      game->wait(600);
      EXPECT_EQ(ratingPrompts, 1);
      EXPECT_EQ(current(), "dolve");
    }
  }
}

// The cleared flag must survive in the stored records, so two games run one after the other on the
// same data directory.
TEST_F(ResultsScreen, TheRatingPromptDoesNotReturnAfterARestartOfTheApp) {
  testing_support::TempDir data;
  {
    testing_support::HarnessOptions o = testing_support::GameHarness::blank();
    o.dataDir = data.path();
    // The inner scope ends this game before the second one opens the same directory, as closing
    // the app would.
    testing_support::GameHarness first(o);
    first.start();
    int prompts = 0;
    std::vector<std::string> sharedTexts;
    first.globals.sharing = std::make_unique<testing_support::FakeSharing>(sharedTexts, prompts);
    first.globals.gamesPlayed = 8;
    first.globals.gameMode = "moves";
    first.engine->scenes().open("gamescore");
    first.engine->settle();
    first.wait(600);
    // The fixture's helpers act on its own game, so the button of this one is found and tapped by
    // its placement.
    auto* b = testing_support::buttonsNamed(*first.engine, "PLAY AGAIN").at(0);
    engine::Placement p = engine::placementOf(*b);
    first.tap(static_cast<float>(p.tx), static_cast<float>(p.ty));
    // The rest proves nothing unless the prompt really came up in the first run.
    ASSERT_EQ(prompts, 1);
  }
  testing_support::HarnessOptions o = testing_support::GameHarness::blank();
  o.dataDir = data.path();
  // Takes the place of the fixture's game, so that its helpers work on the restarted one from here
  // on.
  game = std::make_unique<testing_support::GameHarness>(o);
  game->start();
  recordShares();
  // Past the bound of 8, so only the flag loaded from the first run can hold the prompt back.
  g().gamesPlayed = 9;
  roundOver("moves", 5, 9);
  show("gamescore");
  press("PLAY AGAIN");
  game->wait(600);
  EXPECT_EQ(ratingPrompts, 0);
  EXPECT_EQ(current(), "dolve");
}

// The result block leaves to the left, the title moves to its off-screen height and the buttons go
// below the bottom edge. No other scene is asked for, so the same screen is still current and its
// groups can be read after the wait.
TEST_F(ResultsScreen, CloseSceneSlidesItOutAndOpensNothing) {
  start(Platform::iOS);
  roundOver("speed", 4, 2);
  show("gamescore-speed");
  auto& screen = standard().screen();
  g().closeScene();
  game->wait(600);
  EXPECT_EQ(screen.centerGroup().x, -g().w - 100);
  EXPECT_EQ(screen.titleGroup().y, g().theme.titleOffscreen);
  EXPECT_EQ(screen.bottomGroup().y, g().h + 500);
  EXPECT_EQ(current(), "gamescore-speed");
}

}  // namespace
