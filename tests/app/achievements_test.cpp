/*
 * Takes the achievement table through its bounds, its lookups and its awards. Conditions are
 * tested in two steps, before and after a round is counted, so a helper picks the rows of one step
 * and applies their conditions to hand-made results. Other tests walk the rows themselves and
 * check that the flag, scene and service identifier of a row lead back to that row. The last test
 * gives awards to a bare Globals, without an engine or a started game, while the picture test
 * takes its folder from the environment.
 */
#include "app/achievements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/config.h"
#include "app/records.h"

namespace {

using namespace dolve;

// The scenes a round earns at one step of the evaluation, in table order, from fresh records.
std::vector<std::string> earned(const RoundResults& round, Tested step) {
  // The step is compared before the condition is called, because a row tested by share has a null
  // condition that can't be called.
  std::vector<std::string> out;
  for (const Achievement& a : achievements())
    if (a.tested == step && a.condition(round)) out.emplace_back(a.scene);
  return out;
}

TEST(Achievements, ConditionsAtTheirBounds) {
  struct Case {
    RoundResults round;
    std::vector<std::string> before, after;
  };
  // The rows sit on both sides of the thresholds: 99/4/24 earns only the first-game scene, while
  // 100/5/25 adds score 100, combo 5 and 25 games. A score of 300 also earns 100 and 200, so lower
  // conditions stay true above their bound.
  const Case cases[] = {
      {{.totalScore = 0, .bestCombo = 0, .gamesPlayed = 1}, {"achievement-firstgame"}, {}},
      {{.totalScore = 99, .bestCombo = 4, .gamesPlayed = 24}, {"achievement-firstgame"}, {}},
      {{.totalScore = 100, .bestCombo = 5, .gamesPlayed = 25},
       {"achievement-firstgame", "achievement-combo5", "achievement-score100"},
       {"achievement-games25"}},
      {{.totalScore = 120, .bestCombo = 11, .gamesPlayed = 1},
       {"achievement-firstgame", "achievement-combo5", "achievement-combo10", "achievement-score100"},
       {}},
      {{.totalScore = 300, .bestCombo = 15, .gamesPlayed = 100},
       {"achievement-firstgame", "achievement-combo5", "achievement-combo10", "achievement-combo15",
        "achievement-score100", "achievement-score200", "achievement-score300"},
       {"achievement-games25", "achievement-games50", "achievement-games100"}},
      {{.totalScore = 299, .bestCombo = 14, .gamesPlayed = 99},
       {"achievement-firstgame", "achievement-combo5", "achievement-combo10", "achievement-score100",
        "achievement-score200"},
       {"achievement-games25", "achievement-games50"}},
  };
  for (const Case& c : cases) {
    std::string label = std::to_string(c.round.totalScore) + "/" + std::to_string(c.round.bestCombo) + "/" +
                        std::to_string(c.round.gamesPlayed);
    EXPECT_EQ(earned(c.round, Tested::BeforeCounting), c.before) << label;
    EXPECT_EQ(earned(c.round, Tested::AfterCounting), c.after) << label;
  }
}

TEST(Achievements, RowsAreCompleteAndDistinct) {
  std::set<std::string_view> scenes, ids;
  std::vector<bool Records::*> records;
  ASSERT_EQ(achievements().size(), 11u);
  for (const Achievement& a : achievements()) {
    EXPECT_TRUE(scenes.insert(a.scene).second) << a.scene;
    // Pointers to members have equality but no ordering, so a std::set can't hold them and the
    // vector is searched instead.
    EXPECT_EQ(std::count(records.begin(), records.end(), a.record), 0) << a.scene;
    records.push_back(a.record);
    EXPECT_TRUE(ids.insert(a.serviceID).second) << a.scene;
    EXPECT_EQ(a.serviceID.size(), 16u) << a.scene;
    for (char ch : a.serviceID) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(ch))) << a.scene;
    EXPECT_FALSE(a.name.empty() || a.description.empty() || a.picture.empty()) << a.scene;
    EXPECT_EQ(a.tested == Tested::ByShare, a.condition == nullptr) << a.scene;
    // Addresses are compared, so the lookups have to return the table's own row and not a copy.
    EXPECT_EQ(achievementForScene(a.scene), &a);
    EXPECT_EQ(achievementForRecord(a.record), &a);
    // The bonus line announces the award.
    std::string bonus = a.award.stock == Stock::Paint ? "+1 PAINT" : a.award.stock == Stock::Extend ? "+1 EXTEND" : "";
    EXPECT_EQ(a.bonusLine, bonus) << a.scene;
  }
  EXPECT_EQ(achievementForScene("achievement-nothing"), nullptr);
  EXPECT_EQ(achievementForRecord(&Records::ratingEnabled), nullptr);
}

TEST(Achievements, EachFlagIsItsOwnRecordsKey) {
  // Setting one row's flag changes exactly one key of records.json, and the key is the one the
  // services' configuration names the identifier by.
  const nlohmann::json blank = recordsToJson(Records{});
  for (const Achievement& a : achievements()) {
    Records r;
    r.*a.record = true;
    nlohmann::json diff = nlohmann::json::diff(blank, recordsToJson(r));
    ASSERT_EQ(diff.size(), 1u) << a.scene;
    // The difference is a JSON patch: for combo5 its single entry has the path "/combo5", and
    // dropping the slash leaves the key.
    std::string key = diff[0]["path"].get<std::string>().substr(1);
    EXPECT_EQ(achievementID(key), a.serviceID) << a.scene;
  }
}

TEST(Achievements, PicturesAreBuilt) {
  const char* dir = std::getenv("DOLVE_ASSETS_DIR");
  ASSERT_NE(dir, nullptr);
  for (const Achievement& a : achievements())
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir) / std::string(a.picture))) << a.picture;
}

TEST(Achievements, AwardGoesIntoStockAndRecord) {
  Globals g;
  g.totalPaint = 3, g.totalExtend = 0;
  giveAward(g, achievementForRecord(&Records::combo5)->award);
  giveAward(g, achievementForRecord(&Records::shared)->award);
  giveAward(g, achievementForRecord(&Records::firstgame)->award);
  EXPECT_EQ(g.totalPaint, 4);
  // The record is expected to hold the new total, here 3 + 1 = 4, so stock and record are equal
  // after an award.
  EXPECT_EQ(g.records.paintItems, 4);
  EXPECT_EQ(g.totalExtend, 1);
  EXPECT_EQ(g.records.extendItems, 1);
}

}  // namespace
