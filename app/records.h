#pragma once
/// The player records: everything that must survive a restart, stored as records.json in the
/// documents folder. Keys the game does not know are kept and written back unchanged.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace dolve {

struct Records {
  int highscore = 0;   ///< best moves-mode score
  int timedscore = 0;  ///< best timed-mode score
  int speedscore = 0;  ///< highest speed-mode level
  bool firstgame = false;
  bool score100 = false;
  bool score200 = false;
  bool score300 = false;
  bool combo5 = false;
  bool combo10 = false;
  bool combo15 = false;
  bool games25 = false;
  bool games50 = false;
  bool games100 = false;
  int paintItems = 2;   ///< paint power-ups in stock
  int extendItems = 2;  ///< extend power-ups in stock
  int gamesPlayed = 0;  ///< finished games, all modes
  bool ratingEnabled = true;
  bool soundEnabled = true;
  bool vibrateEnabled = true;
  bool tutorialComplete = false;
  bool shared = false;
  bool movesPlayed = false;
  bool timedPlayed = false;
  bool speedPlayed = false;
  std::optional<int> version;  ///< format version; 17 after every start

  /// Members of the file that the game does not use, kept as they were.
  nlohmann::json unknown = nlohmann::json::object();
};

/// The current format version written at every start.
inline constexpr int recordsVersion = 17;

/// Reads a decoded records.json. Absent keys, and values of the wrong type (which count as
/// absent), take their defaults. A number key needs a whole number that fits an int.
Records recordsFromJson(const nlohmann::json& table);
/// The file's form: every key of the game plus the unknown ones.
nlohmann::json recordsToJson(const Records& records);

/// Applies the upgrade of files written before version 13: one extend for each score
/// achievement earned and one paint for each combo achievement. Files without a version are
/// left alone.
void upgradeRecords(Records& records);

}  // namespace dolve
