/*
 * Reads the player records through the JSON store, turns them into a Records, and writes them
 * back. read() goes through load(), which moves an unusable file aside and carries on with an
 * empty object, so that defaults fill in. If moving it fails too, blocked_ is set, and from then
 * on save() returns false before touching the disk. So read() has to come before the first save().
 */
#include "app/records_file.h"

#include <ostream>

namespace dolve {

nlohmann::json RecordsFile::load() {
  auto loaded = store_.load(fileName);
  using Status = engine::JsonStore::Loaded::Status;
  if (loaded.status == Status::Missing) return nlohmann::json::object();
  // Valid JSON that is no object, such as a list, falls through to be set aside like an unreadable
  // file.
  if (loaded.status == Status::Loaded && loaded.value.is_object()) return std::move(loaded.value);

  std::string file = store_.path(fileName);
  std::string why = loaded.status == Status::Loaded ? "it is not a JSON object" : loaded.error;
  std::string keptAs, error;
  if (store_.setAside(fileName, ".bad", maxSetAside, &keptAs, &error)) {
    warnings_ << "dolve: warning: " << file << " could not be read (" << why << "); kept it as " << keptAs
              << " and started from the default records\n";
  } else {
    blocked_ = true;
    warnings_ << "dolve: warning: " << file << " could not be read (" << why << ") nor set aside (" << error
              << "); playing with the default records and saving nothing this time\n";
  }
  return nlohmann::json::object();
}

Records RecordsFile::read() {
  Records records = recordsFromJson(load());
  std::vector<std::string> kept = keptKeys(records);
  if (!kept.empty()) {
    std::string list;
    for (auto& k : kept) list += (list.empty() ? "" : ", ") + k;
    warnings_ << "dolve: warning: " << store_.path(fileName) << ": ignored " << list
              << " (not of the right type or out of range); the defaults serve, and the file keeps those values "
                 "until the game changes them\n";
  }
  return records;
}

bool RecordsFile::save(Records& records) {
  if (blocked_) return false;
  // Has to run before recordsToJson. A stock that went from its default 2 to 3 drops its kept
  // value here; otherwise, back at 2, it would be written as that old value again.
  forgetChangedKept(records);
  std::string error;
  if (store_.save(fileName, recordsToJson(records), &error)) {
    if (failing_) warnings_ << "dolve: the records are saved again\n";
    failing_ = false;
    return true;
  }
  if (!failing_)
    warnings_ << "dolve: warning: could not save the records (" << error
              << "); progress is kept in memory and saved as soon as saving works again\n";
  failing_ = true;
  return false;
}

}  // namespace dolve
