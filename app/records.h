#pragma once
/// The player records: everything that must survive a restart, stored as records.json in the
/// documents folder, the round in progress with them. Keys the game does not know are kept and
/// written back unchanged.

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace dolve {

/// Where a mode keeps its own records: the keys of its best and of its first-play flag.
struct ModeKeys {
  std::string best;    ///< "highscore": the best score, or level
  std::string played;  ///< "movesPlayed": the mode has been played once
};

struct Records {
  /// Each mode's best and first-play flag, by the keys its row names ("highscore",
  /// "movesPlayed"); a key absent here reads as 0 or false.
  std::map<std::string, int> bests;
  std::map<std::string, bool> played;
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
  std::optional<double> version;  ///< format version; 18 after every start
  /// The round in progress as the game keeps it to be carried on at the next start
  /// ({"release": ..., "round": {...}}); none when no round is kept. It lives in the records so
  /// that one write saves it with the stock and the counts it goes with: a kill or a failed save
  /// leaves both as they were before a change or both as they are after it.
  std::optional<nlohmann::json> round;

  /// Members of the file that the game does not use, kept as they were.
  nlohmann::json unknown = nlohmann::json::object();
  /// The game's own keys whose stored values could not be used (wrong type, or a number out of
  /// range), as they were. The default serves in memory; the file keeps the stored value until
  /// the game gives the field a value of its own.
  nlohmann::json kept = nlohmann::json::object();
};

/// The current format version written at every start. From 18 the kept round is in the records;
/// before, it was a file of its own (round.json), taken in at the first start of 18.
inline constexpr int recordsVersion = 18;

/// The largest power-up stock that reads as a stock; anything above is absurd.
inline constexpr int maxStock = 1'000'000;
/// A stock after by more power-ups: never past maxStock, so that what is saved loads again.
inline int raisedStock(int stock, int by) {
  long long sum = static_cast<long long>(stock) + by;
  return static_cast<int>(sum > maxStock ? maxStock : sum < 0 ? 0 : sum);
}
/// The largest score or game count that reads as one; the game adds to them, so they stay far
/// from the int range.
inline constexpr int maxCount = 1'000'000'000;

/// Reads a decoded records.json, with the keys of the modes played. Absent keys, and values that
/// cannot be used (which count as absent and go to kept), take their defaults. A number key
/// needs a whole number from 0 to maxStock (the stock) or maxCount (the rest).
Records recordsFromJson(const nlohmann::json& table, const std::vector<ModeKeys>& modes);
/// The file's form: every key of the game plus the unknown ones; a kept value stands in for a
/// field that still holds its default.
nlohmann::json recordsToJson(const Records& records);
/// Forgets the kept values of the fields the game has since changed, so that its own value is
/// written from then on, even if it later returns to the default.
void forgetChangedKept(Records& records);
/// The names of the kept keys, in the order of the file's keys.
std::vector<std::string> keptKeys(const Records& records);

/// Applies the upgrade of files written before version 13: one extend for each score
/// achievement earned and one paint for each combo achievement. Files without a version are
/// left alone.
void upgradeRecords(Records& records);

}  // namespace dolve
