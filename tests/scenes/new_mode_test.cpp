// A mode is one row: a row written here, and nowhere else, is offered by the menu, played as a
// round and shown on its own results screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/modes.h"
#include "engine/dump.h"
#include "tests/support/board_fixture.h"
#include "tests/support/game_screen_fixture.h"
#include "tests/support/screen_fixture.h"

namespace {

using dolve::Budget;
using dolve::ModeRules;

// Two modes the game does not have, each with records keys and a board of its own.
ModeRules quickMode() {
  ModeRules m = *dolve::modeNamed("timed");
  m.mode = "quick", m.scene = "dolve-quick", m.resultsScene = "gamescore-quick";
  m.records = {.best = "quickscore", .played = "quickPlayed"};
  m.startEvent = "Quick Start", m.endEvent = "Quick End", m.scoreEvent = "Quick Score";
  m.startBudget = 30, m.extendAmount = 7, m.budgetLabel = "CLOCK";
  m.menu = {.label = "QUICK MODE",
            .normalImage = "button_blue_normal.png",
            .pressedImage = "button_blue_over.png",
            .icon = "icon_timed.png",
            .text = "Half a minute on the clock."};
  m.results = {.newBestLine = "NEW QUICK BEST!", .bestLine = "QUICK BEST: ", .shareBefore = "", .shareAfter = ""};
  m.leaderboard = {.id = "BoardQuick", .title = "QUICK", .unit = "POINTS", .min = 0, .max = 100000};
  return m;
}

ModeRules shortMode() {
  ModeRules m = *dolve::modeNamed("moves");
  m.mode = "short", m.scene = "dolve-short", m.resultsScene = "gamescore-short";
  m.records = {.best = "shortscore", .played = "shortPlayed"};
  m.startEvent = "Short Start", m.endEvent = "Short End", m.scoreEvent = "Short Score";
  m.startBudget = 3, m.extendAmount = 2;
  m.menu = {.label = "SHORT MODE",
            .normalImage = "button_red_normal.png",
            .pressedImage = "button_red_over.png",
            .icon = "icon_moves.png",
            .text = "Three moves, make them count."};
  m.results = {.newBestLine = "NEW SHORT BEST!", .bestLine = "SHORT BEST: ", .shareBefore = "", .shareAfter = ""};
  m.leaderboard = {.id = "BoardShort", .title = "SHORT", .unit = "POINTS", .min = 0, .max = 1000};
  return m;
}

// Quick mode again under a name of its own, one more for the menu to lay out.
ModeRules extraMode(int n) {
  ModeRules m = quickMode();
  std::string name = "extra" + std::to_string(n);
  m.mode = name, m.scene = "dolve-" + name, m.resultsScene = "gamescore-" + name;
  m.records = {.best = name + "score", .played = name + "Played"};
  m.leaderboard.id = "Board" + name;
  m.menu.label = "EXTRA " + std::to_string(n);
  m.menu.text = "The extra mode number " + std::to_string(n) + ".";
  return m;
}

class NewMode : public testing_support::ScreenTest {
 protected:
  void startWith(const ModeRules& extra) { startWith(std::vector<ModeRules>{extra}, 640, 960); }
  void startWith(const std::vector<ModeRules>& extra, float w, float h) {
    testing_support::HarnessOptions o = testing_support::GameHarness::blank();
    o.w = w, o.h = h;
    o.modes.insert(o.modes.end(), extra.begin(), extra.end());
    game = std::make_unique<testing_support::GameHarness>(o);
    // No first-game achievement screen between the round and its results.
    game->writeRecords(R"({"version": 17, "tutorialComplete": true, "firstgame": true})");
    game->start();
  }
  dolve::GameScreen* screen() { return dynamic_cast<dolve::GameScreen*>(eng().scenes().current()); }
  bool onScreen(const engine::DisplayObject& o) {
    auto p = testing_support::onScreen(o);
    return p.tx > 0 && p.tx < g().w && p.ty > 0 && p.ty < g().h;
  }
  /// Presses the one button with this label that stands on the screen now.
  void pressShown(const std::string& label) {
    for (engine::Button* b : testing_support::buttonsNamed(eng(), label))
      if (onScreen(*b)) {
        auto p = testing_support::onScreen(*b);
        game->tap(static_cast<float>(p.tx), static_cast<float>(p.ty));
        return;
      }
    ADD_FAILURE() << "no " << label << " on screen";
  }
};

TEST_F(NewMode, ARowAddedToTheTableIsPlayedFromTheMenuToItsResults) {
  struct Case {
    ModeRules row;
    std::string budgetAfterExtend;  ///< the HUD's budget once extend is used at the start
    int score;                      ///< what the round below scores
  };
  const Case cases[] = {
      {quickMode(), "37", 0}, {shortMode(), "5", 15},  // extend spends no move: 3 + 2, then five triples
  };
  for (const Case& c : cases) {
    const ModeRules& row = c.row;
    SCOPED_TRACE(row.mode);
    startWith(row);

    // The menu offers it below the three modes; the first time, its panel explains it.
    show("menu");
    ASSERT_TRUE(hasButton(row.menu.label));
    EXPECT_GT(where(row.menu.label).ty, where("SPEED MODE").ty);
    press(row.menu.label);
    game->wait(600);
    engine::Text* text = textShowing(row.menu.text);
    ASSERT_TRUE(text);
    EXPECT_TRUE(onScreen(*text));
    pressShown("PLAY");
    game->wait(600);
    ASSERT_EQ(current(), row.scene);
    game->wait(600);

    // The round starts with its row's budget and labels; extend adds its row's amount.
    dolve::GameScreen* round = screen();
    ASSERT_TRUE(round);
    EXPECT_EQ(round->hud().budgetNumber().text(), std::to_string(row.startBudget));
    EXPECT_EQ(round->hud().budgetLabel().text(), row.budgetLabel);
    EXPECT_EQ(round->hud().scoreLabel().text(), row.scoreLabel);
    auto extend = round->layout().extendButton();
    game->tap(extend.x, extend.y);
    game->wait(1);
    EXPECT_TRUE(textShowing("+" + std::to_string(row.extendAmount)));
    EXPECT_EQ(round->hud().budgetNumber().text(), c.budgetAfterExtend);

    // Played to its end: clears of three where moves are spent, the clock otherwise.
    for (int i = 0; i < 20 && current() == row.scene; ++i) {
      if (row.budget == Budget::Moves) {
        testing_support::setBoard(*screen(), testing_support::tripleBoard);
        auto p = testing_support::cellPoint(*screen(), g(), 0, 0);
        game->tap(p.x, p.y);
      }
      game->wait(row.budget == Budget::Moves ? 700 : 5000);
    }
    game->wait(1000);

    // Its own results screen, with its texts and the round's score, which is stored as its best.
    ASSERT_EQ(current(), row.resultsScene);
    EXPECT_TRUE(textShowing(row.menu.label)) << "the title";
    EXPECT_TRUE(textShowing(std::to_string(c.score)));
    if (c.score > 0)
      EXPECT_TRUE(textShowing(row.results.newBestLine));
    else
      EXPECT_TRUE(textShowing(row.results.bestLine + "0"));
    // Under its own keys, the other modes' records untouched.
    auto stored = game->storedRecords();
    EXPECT_EQ(stored[row.records.best], c.score);
    EXPECT_EQ(stored[row.records.played], true);
    for (const char* other : {"highscore", "timedscore", "speedscore"}) EXPECT_EQ(stored[other], 0) << other;
    for (const char* other : {"movesPlayed", "timedPlayed", "speedPlayed"}) EXPECT_EQ(stored[other], false) << other;
    auto logged = analytics();
    EXPECT_NE(std::find(logged.begin(), logged.end(), row.endEvent), logged.end());

    // Its PLAY AGAIN opens its own game screen again.
    press("PLAY AGAIN");
    game->wait(600);
    EXPECT_EQ(current(), row.scene);
  }
}

struct Box {
  std::string what;
  double x1, y1, x2, y2;
};

TEST_F(NewMode, TheMenuStandsEveryModeClearOfTheLogoAndTheIconsAtEveryPhoneShape) {
  struct Shape {
    float w, h;
  };
  const Shape shapes[] = {{432, 960}, {444, 960}, {640, 853}, {640, 960}};
  for (int extras : {1, 2, 3, 6})
    for (const Shape& shape : shapes) {
      SCOPED_TRACE(std::to_string(3 + extras) + " modes at " + std::to_string(static_cast<int>(shape.w)) + "x" +
                   std::to_string(static_cast<int>(shape.h)));
      std::vector<ModeRules> rows;
      for (int i = 1; i <= extras; ++i) rows.push_back(extraMode(i));
      startWith(rows, shape.w, shape.h);
      show("menu");

      // The logo and every control on the screen: whole on it, none over another.
      std::vector<Box> boxes;
      for (const nlohmann::json& o : engine::dumpObjects(eng())) {
        if (!o.value("visible", false)) continue;
        double x = o["x"].get<double>(), y = o["y"].get<double>();
        if (o.value("file", "") == "logo.png") {
          double hw = o["width"].get<double>() / 2, hh = o["height"].get<double>() / 2;
          boxes.push_back({"the logo", x - hw, y - hh, x + hw, y + hh});
        } else if (o.contains("touch") && x > 0 && x < g().w) {  // the panels wait to the right
          const nlohmann::json& t = o["touch"];
          boxes.push_back({o.value("file", o.value("kind", "")) + " at " + std::to_string(y), t[0].get<double>(),
                           t[1].get<double>(), t[2].get<double>(), t[3].get<double>()});
        }
      }
      EXPECT_GE(boxes.size(), 1u + 3 + static_cast<std::size_t>(extras) + 3) << "the logo, the modes, the icons";
      for (std::size_t i = 0; i < boxes.size(); ++i) {
        const Box& a = boxes[i];
        EXPECT_TRUE(a.x1 >= 0 && a.y1 >= 0 && a.x2 <= g().w && a.y2 <= g().h) << a.what << " reaches off the screen";
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
          const Box& b = boxes[j];
          bool apart = a.x2 <= b.x1 || b.x2 <= a.x1 || a.y2 <= b.y1 || b.y2 <= a.y1;
          EXPECT_TRUE(apart) << a.what << " lies over " << b.what;
        }
      }

      // The last mode's button is pressed where it stands and opens its panel.
      const ModeRules& last = rows.back();
      ASSERT_TRUE(hasButton(last.menu.label));
      press(last.menu.label);
      game->wait(600);
      engine::Text* text = textShowing(last.menu.text);
      ASSERT_TRUE(text);
      EXPECT_TRUE(onScreen(*text));
    }
}

}  // namespace
