#pragma once
/// The eleven achievements as one table, one row each, read by the end-of-game evaluation,
/// the first sync of the game services, the achievement screens and the services'
/// achievement view. Add an achievement by adding a row (and its record and identifier).
///
/// Typical use, the end of a round (round_end.cpp):
///
///     RoundResults round{.totalScore = score, .bestCombo = combo, .gamesPlayed = records.gamesPlayed};
///     for (const Achievement& a : achievements())
///       if (a.tested == Tested::BeforeCounting && !(records.*a.record) && a.condition(round)) {
///         records.*a.record = true; ...
///       }

#include <span>
#include <string>
#include <string_view>

#include "app/globals.h"

namespace dolve {

/// What the evaluation knows of a finished round when it tests the conditions.
struct RoundResults {
  int totalScore = 0;   ///< points; in speed mode the level reached
  int bestCombo = 0;    ///< the largest group cleared
  int gamesPlayed = 0;  ///< finished games; for the games achievements, counted with this one
};

/// When an achievement is tested.
enum class Tested {
  BeforeCounting,  ///< by the evaluation, before the game is counted (firstgame, combo, score)
  AfterCounting,   ///< by the evaluation, with the new gamesPlayed (games25, 50, 100)
  ByShare,         ///< never by the evaluation: earned by the first completed share
};

/// The power-up stock an award goes into.
enum class Stock { None, Paint, Extend };

struct Award {
  Stock stock = Stock::None;
  int amount = 0;
};

struct Achievement {
  std::string_view scene;                  ///< its screen, queued by the evaluation: "achievement-combo5"
  bool Records::*record;                   ///< earned; the records.json key is the member's name
  std::string_view serviceID;              ///< the identifier on the game services (from the configuration)
  std::string_view name;                   ///< "COMBO KID"
  std::string_view description;            ///< "You cleared a combo of 5 or more blocks."
  std::string_view bonusLine;              ///< "+1 PAINT"; empty: no bonus line
  std::string_view picture;                ///< 256 by 256: "achievement_combo5.png"
  std::string_view shareText;              ///< empty: the screen has no share controls
  Award award;                             ///< given once, when earned
  Tested tested;                           ///< which step of the evaluation tests it, if any
  bool (*condition)(const RoundResults&);  ///< earns it (the record being false aside); null for ByShare
};

/// Every achievement, in table order: the order the evaluation tests them and the first sync
/// sends them (firstgame, combo5, combo10, combo15, score100, score200, score300, games25,
/// games50, games100, shared).
std::span<const Achievement> achievements();

/// The row of a scene name ("achievement-score100"); null when it is none.
const Achievement* achievementForScene(std::string_view scene);

/// The row of a record flag (&Records::shared); null when it is none.
const Achievement* achievementForRecord(bool Records::*record);

/// Adds an award to the stock and copies the new count into the records (no save).
void giveAward(Globals& g, const Award& award);

}  // namespace dolve
