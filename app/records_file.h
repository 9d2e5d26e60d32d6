#pragma once
/// records.json on disk, with the round in progress in it. A file that is there but cannot be
/// used as the records (not a JSON object, not a regular file, too large or nested too deep) is
/// never overwritten: it is set aside under a name of its own (records.json.bad, then .bad.1 and
/// so on), with a warning, and the game starts from the defaults. A kept round that cannot be
/// resumed (not a kept round, another release's) is set aside the same way as round.json.bad.
/// Saving warns once when it starts to fail and once when it works again; in between the game
/// goes on with the records in memory, and saves them whole at the next try. A save that still
/// fails as the game closes says once that the changes since the last save are lost.

#include <string>
#include <utility>
#include <vector>

#include "app/records.h"
#include "engine/storage.h"
#include "engine/text_out.h"

namespace dolve {

class RecordsFile {
 public:
  /// warnings receives one line per problem (standard error in the game).
  RecordsFile(engine::JsonStore& store, engine::TextOut warnings) : store_(store), warnings_(std::move(warnings)) {}

  /// Reads the records; a missing or set-aside file gives the defaults. Says once which of the
  /// game's keys held values it could not use. Records from before the kept round lived in them
  /// take in round.json, which is removed once they are saved. modes: the keys of the modes
  /// played.
  Records read(const std::vector<ModeKeys>& modes);
  /// Writes them atomically; false when that failed.
  bool save(Records& records);
  /// Puts the kept round of records aside (round.json.bad, ...), saying why once, and forgets it
  /// there; saving the records without it is the caller's.
  void setAsideRound(Records& records, const std::string& why);
  /// The game closes: a save that fails from now on says so as its last word.
  void closing() { closing_ = true; }
  /// The last save failed.
  bool failing() const { return failing_; }

  /// A round as records.round keeps it: stamped with the release that can resume it.
  static nlohmann::json keptRound(const nlohmann::json& round);
  /// The release that writes and reads kept rounds.
  static const char* release();

  /// Where the warnings go.
  engine::TextOut& warnings() { return warnings_; }

  static constexpr const char* fileName = "records.json";
  /// Where the kept round lived before version 18.
  static constexpr const char* oldRoundFileName = "round.json";
  /// How many damaged files are kept at most.
  static constexpr int maxSetAside = 10;

 private:
  nlohmann::json load();
  /// Takes in round.json of records from before version 18.
  void takeInOldRound(Records& records);

  engine::JsonStore& store_;
  engine::TextOut warnings_;
  bool blocked_ = false;       // a damaged file could not be set aside: never write over it
  bool failing_ = false;       // the last save failed, and that was said
  bool closing_ = false;       // the game closes: no later save will come
  bool saidLost_ = false;      // and that was said
  bool oldRoundLeft_ = false;  // a round.json no longer read, removed with the next save
};

}  // namespace dolve
