#include "app/records_file.h"

#include <ostream>

namespace dolve {

nlohmann::json RecordsFile::load() {
  auto loaded = store_.load(fileName);
  using Status = engine::JsonStore::Loaded::Status;
  if (loaded.status == Status::Missing) return nlohmann::json::object();
  if (loaded.status == Status::Loaded && loaded.value.is_object()) return loaded.value;

  std::string file = store_.path(fileName), bad = file + ".bad";
  std::string why = loaded.status == Status::Loaded ? "it is not a JSON object" : loaded.error;
  std::string error;
  if (store_.setAside(fileName, ".bad", &error)) {
    warnings_ << "dolve: warning: " << file << " could not be read (" << why << "); kept it as " << bad
              << " and started from the default records\n";
  } else {
    blocked_ = true;
    warnings_ << "dolve: warning: " << file << " could not be read (" << why << ") nor set aside (" << error
              << "); playing with the default records and saving nothing this time\n";
  }
  return nlohmann::json::object();
}

bool RecordsFile::save(const Records& records) {
  if (blocked_) return false;
  std::string error;
  if (store_.save(fileName, recordsToJson(records), &error)) return true;
  warnings_ << "dolve: warning: could not save the records (" << error << "); progress is kept until the next save\n";
  return false;
}

}  // namespace dolve
