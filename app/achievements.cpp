/*
 * Builds one constant table of achievements, serves it whole or row by row, and pays out awards.
 * The table is made on first use, when each row fetches its service identifier from the
 * configuration; later calls read the same rows. A caller walks the span, or finds a row by scene
 * name or record flag, and hands the row's award to giveAward. The table holds no player state:
 * what has been earned and the stock live in Globals.
 */
#include "app/achievements.h"

#include <vector>

#include "app/config.h"

namespace dolve {

namespace {

// A function-local static is built once, at the first call, and lives until the program ends, so
// pointers to its rows may be kept. Building it calls achievementID, which throws for a key the
// configuration lacks; the exception leaves through whichever function asked first, and the next
// call tries to build the table again.
const std::vector<Achievement>& table() {
  // Thresholds are tested independently, so one round can earn several rows: with bestCombo 12 and
  // no combo record set, combo5 and combo10 hold and combo15 does not, worth 2 paint in all. The
  // firstgame condition always holds, so its record flag alone keeps it from being earned again.
  // The serviceID views point into the configuration's strings, which must stay unchanged.
  // Conditions are plain function pointers, so a capturing lambda will not compile; the share
  // row's is null, so check tested before calling it.
  static const std::vector<Achievement> rows{
      {
          .scene = "achievement-firstgame",
          .record = &Records::firstgame,
          .serviceID = achievementID("firstgame"),
          .name = "DOLVER",
          .description = "You played your first game of Dolve.",
          .bonusLine = "",
          .picture = "achievement_dolver.png",
          .shareText = "I played my first game of Dolve.",
          .award = {},
          .tested = Tested::BeforeCounting,
          .condition = [](const RoundResults&) { return true; },
      },
      {
          .scene = "achievement-combo5",
          .record = &Records::combo5,
          .serviceID = achievementID("combo5"),
          .name = "COMBO KID",
          .description = "You cleared a combo of 5 or more blocks.",
          .bonusLine = "+1 PAINT",
          .picture = "achievement_combo5.png",
          .shareText = "I earned the \"Combo Kid\" achievement in Dolve.",
          .award = {Stock::Paint, 1},
          .tested = Tested::BeforeCounting,
          .condition = [](const RoundResults& r) { return r.bestCombo >= 5; },
      },
      {
          .scene = "achievement-combo10",
          .record = &Records::combo10,
          .serviceID = achievementID("combo10"),
          .name = "COMBO KILLER",
          .description = "You cleared a combo of 10 or more blocks.",
          .bonusLine = "+1 PAINT",
          .picture = "achievement_combo10.png",
          .shareText = "I earned the \"Combo Killer\" achievement in Dolve.",
          .award = {Stock::Paint, 1},
          .tested = Tested::BeforeCounting,
          .condition = [](const RoundResults& r) { return r.bestCombo >= 10; },
      },
      {
          .scene = "achievement-combo15",
          .record = &Records::combo15,
          .serviceID = achievementID("combo15"),
          .name = "COMBO KING",
          .description = "You cleared a combo of 15 or more blocks.",
          .bonusLine = "+1 PAINT",
          .picture = "achievement_combo15.png",
          .shareText = "I earned the \"Combo King\" achievement in Dolve.",
          .award = {Stock::Paint, 1},
          .tested = Tested::BeforeCounting,
          .condition = [](const RoundResults& r) { return r.bestCombo >= 15; },
      },
      // The texts of score100 and score300 say "over"; the condition is "at least", and rules.
      {
          .scene = "achievement-score100",
          .record = &Records::score100,
          .serviceID = achievementID("score100"),
          .name = "MIX-A-LOT",
          .description = "You scored over 100 points in a single game of Dolve.",
          .bonusLine = "+1 EXTEND",
          .picture = "achievement_score100.png",
          .shareText = "I earned the \"Mix-a-lot\" achievement in Dolve.",
          .award = {Stock::Extend, 1},
          .tested = Tested::BeforeCounting,
          .condition = [](const RoundResults& r) { return r.totalScore >= 100; },
      },
      {
          .scene = "achievement-score200",
          .record = &Records::score200,
          .serviceID = achievementID("score200"),
          .name = "MIXOLOGIST",
          .description = "You scored 200 points or more in a single game of Dolve.",
          .bonusLine = "+1 EXTEND",
          .picture = "achievement_score200.png",
          .shareText = "I earned the \"Mixologist\" achievement in Dolve.",
          .award = {Stock::Extend, 1},
          .tested = Tested::BeforeCounting,
          .condition = [](const RoundResults& r) { return r.totalScore >= 200; },
      },
      {
          .scene = "achievement-score300",
          .record = &Records::score300,
          .serviceID = achievementID("score300"),
          .name = "MIX MASTER",
          .description = "You scored over 300 points in a single game of Dolve.",
          .bonusLine = "+1 EXTEND",
          .picture = "achievement_score300.png",
          .shareText = "I earned the \"Mix Master\" achievement in Dolve.",
          .award = {Stock::Extend, 1},
          .tested = Tested::BeforeCounting,
          .condition = [](const RoundResults& r) { return r.totalScore >= 300; },
      },
      {
          .scene = "achievement-games25",
          .record = &Records::games25,
          .serviceID = achievementID("games25"),
          .name = "BABY DOLVER",
          .description = "You played 25 games of Dolve.",
          .bonusLine = "+1 EXTEND",
          .picture = "achievement_games25.png",
          .shareText = "I earned the \"Baby Dolver\" achievement in Dolve.",
          .award = {Stock::Extend, 1},
          .tested = Tested::AfterCounting,
          .condition = [](const RoundResults& r) { return r.gamesPlayed >= 25; },
      },
      {
          .scene = "achievement-games50",
          .record = &Records::games50,
          .serviceID = achievementID("games50"),
          .name = "BIG DOLVER",
          .description = "You played 50 games of Dolve.",
          .bonusLine = "+1 EXTEND",
          .picture = "achievement_games50.png",
          .shareText = "I earned the \"Big Dolver\" achievement in Dolve.",
          .award = {Stock::Extend, 1},
          .tested = Tested::AfterCounting,
          .condition = [](const RoundResults& r) { return r.gamesPlayed >= 50; },
      },
      {
          .scene = "achievement-games100",
          .record = &Records::games100,
          .serviceID = achievementID("games100"),
          .name = "BOSS DOLVER",
          .description = "You played 100 games of Dolve.",
          .bonusLine = "+1 EXTEND",
          .picture = "achievement_games100.png",
          .shareText = "I earned the \"Boss Dolver\" achievement in Dolve.",
          .award = {Stock::Extend, 1},
          .tested = Tested::AfterCounting,
          .condition = [](const RoundResults& r) { return r.gamesPlayed >= 100; },
      },
      {
          .scene = "achievement-share",
          .record = &Records::shared,
          .serviceID = achievementID("shared"),
          .name = "DOLVE FRIEND",
          .description = "You shared Dolve! You are a true friend.",
          .bonusLine = "+1 EXTEND",
          .picture = "achievement_share.png",
          .shareText = "",
          .award = {Stock::Extend, 1},
          .tested = Tested::ByShare,
          .condition = nullptr,
      },
  };
  return rows;
}

}  // namespace

// The span views the static vector without copying it, and stays valid because no row is added or
// removed once the table is built.
std::span<const Achievement> achievements() { return table(); }

// Matches the whole name, case included: "achievement-combo5" finds a row, "combo5" does not.
const Achievement* achievementForScene(std::string_view scene) {
  // The loop variable must stay a reference, so that the address returned is that of the table's
  // own row and not of a copy that dies with the loop.
  for (const Achievement& a : table())
    if (a.scene == scene) return &a;
  return nullptr;
}

// Compares member pointers, not the flags' values, so no Records object is needed and an unearned
// achievement is found as well as an earned one.
const Achievement* achievementForRecord(bool Records::*record) {
  for (const Achievement& a : table())
    if (a.record == record) return &a;
  return nullptr;
}

// Adds the amount at every call and looks at no record flag, so the caller must see to it that an
// achievement is paid once.
void giveAward(Globals& g, const Award& award) {
  switch (award.stock) {
    // The firstgame row's empty award ends here and changes nothing.
    case Stock::None:
      break;
    case Stock::Paint:
      // The setter keeps totalPaint and records.paintItems equal; assigning the field alone would
      // leave the old count in the records.
      g.setTotalPaint(raisedStock(g.totalPaint, award.amount));
      break;
    case Stock::Extend:
      g.setTotalExtend(raisedStock(g.totalExtend, award.amount));
      break;
  }
}

}  // namespace dolve
