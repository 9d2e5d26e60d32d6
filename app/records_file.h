#pragma once
/// records.json on disk. A file that is there but is not a JSON object is never overwritten: it
/// is set aside as records.json.bad, with a warning, and the game starts from the defaults. A
/// failed save warns and the game goes on with the records in memory.

#include <iosfwd>

#include "app/records.h"
#include "engine/storage.h"

namespace dolve {

class RecordsFile {
 public:
  /// warnings receives one line per problem (standard error in the game).
  RecordsFile(engine::JsonStore& store, std::ostream& warnings) : store_(store), warnings_(warnings) {}

  /// Reads the records; missing or set-aside files give an empty table.
  nlohmann::json load();
  /// Writes them atomically; false (after a warning) when that failed.
  bool save(const Records& records);

  static constexpr const char* fileName = "records.json";

 private:
  engine::JsonStore& store_;
  std::ostream& warnings_;
  bool blocked_ = false;  // a damaged file could not be set aside: never write over it
};

}  // namespace dolve
