#pragma once
/// records.json on disk. A file that is there but cannot be used as the records (not a JSON
/// object, not a regular file, too large or nested too deep) is never overwritten: it is set
/// aside under a name of its own (records.json.bad, then .bad.1 and so on), with a warning, and
/// the game starts from the defaults. Saving warns once when it starts to fail and once when it
/// works again; in between the game goes on with the records in memory.

#include <iosfwd>

#include "app/records.h"
#include "engine/storage.h"

namespace dolve {

class RecordsFile {
 public:
  /// warnings receives one line per problem (standard error in the game).
  RecordsFile(engine::JsonStore& store, std::ostream& warnings) : store_(store), warnings_(warnings) {}

  /// Reads the records; a missing or set-aside file gives the defaults. Says once which of the
  /// game's keys held values it could not use.
  Records read();
  /// Writes them atomically; false when that failed.
  bool save(Records& records);

  /// Where the warnings go.
  std::ostream& warnings() const { return warnings_; }

  static constexpr const char* fileName = "records.json";
  /// How many damaged files are kept at most.
  static constexpr int maxSetAside = 10;

 private:
  nlohmann::json load();

  engine::JsonStore& store_;
  std::ostream& warnings_;
  bool blocked_ = false;  // a damaged file could not be set aside: never write over it
  bool failing_ = false;  // the last save failed, and that was said
};

}  // namespace dolve
