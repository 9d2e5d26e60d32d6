/*
 * Turns records.json into Records at the start and writes them back on each save, so that a file
 * or round it cannot use costs a warning rather than the data. Reading parses the file, fills the
 * records through recordsFromJson, finds the kept round in them or in the older round.json, and
 * drops one whose stamp does not match. What reading learns stays in flags that steer saving:
 * blocked_ stops every write, and oldRoundLeft_ asks for round.json to be removed after a
 * successful one.
 */
#include "app/records_file.h"

#include <optional>

namespace dolve {

namespace {

// The first version whose records hold the kept round.
constexpr int roundInRecordsSince = 18;

// Why a stamped round cannot be resumed by this release; nothing when it can.
std::optional<std::string> stampProblem(const nlohmann::json& v) {
  // The order matters: each test guards the next, since indexing a const object by an absent key
  // is undefined.
  if (!v.is_object() || !v.contains("release") || !v["release"].is_string() || !v.contains("round"))
    return "it is not a kept round";
  // Only an exact match passes, so a round from a newer release is refused just like one from an
  // older.
  if (v["release"] != RecordsFile::release())
    return "it was kept by release " + v["release"].get<std::string>() + ", this is " + RecordsFile::release();
  return std::nullopt;
}

}  // namespace

const char* RecordsFile::release() { return DOLVE_RELEASE; }

// Each inner pair starts with a string, so the braces build an object, not an array.
nlohmann::json RecordsFile::keptRound(const nlohmann::json& round) { return {{"release", release()}, {"round", round}}; }

nlohmann::json RecordsFile::load() {
  auto loaded = store_.load(fileName);
  using Status = engine::JsonStore::Loaded::Status;
  // No file is an ordinary first start: the empty object gives the defaults without a warning.
  if (loaded.status == Status::Missing) return nlohmann::json::object();
  if (loaded.status == Status::Loaded && loaded.value.is_object()) return std::move(loaded.value);

  std::string file = store_.path(fileName);
  std::string why = loaded.status == Status::Loaded ? "it is not a JSON object" : loaded.error;
  std::string keptAs, error;
  if (store_.setAside(fileName, ".bad", maxSetAside, &keptAs, &error)) {
    warnings_ << "dolve: warning: " << file << " could not be read (" << why << "); kept it as " << keptAs
              << " and started from the default records\n";
  } else {
    // Nothing clears this again, so every later save returns false before touching the file.
    blocked_ = true;
    warnings_ << "dolve: warning: " << file << " could not be read (" << why << ") nor set aside (" << error
              << "); playing with the default records and saving nothing this time\n";
  }
  return nlohmann::json::object();
}

void RecordsFile::takeInOldRound(Records& records) {
  if (blocked_) return;  // nothing is saved this time, so nothing is moved either
  auto loaded = store_.load(oldRoundFileName);
  using Status = engine::JsonStore::Loaded::Status;
  if (loaded.status == Status::Missing) return;
  // Set before the stamp is checked, so the file goes after the next good save whether its round
  // is taken in or stuck; only setting it aside clears this.
  oldRoundLeft_ = true;
  std::optional<std::string> why =
      loaded.status == Status::Unreadable ? std::optional<std::string>(loaded.error) : stampProblem(loaded.value);
  if (!why) {
    records.round = std::move(loaded.value);
    return;
  }
  std::string file = store_.path(oldRoundFileName), keptAs, error;
  if (store_.setAside(oldRoundFileName, ".bad", maxSetAside, &keptAs, &error)) {
    oldRoundLeft_ = false;
    warnings_ << "dolve: warning: " << file << " cannot be resumed (" << *why << "); kept it as " << keptAs
              << " and started without it\n";
  } else {
    warnings_ << "dolve: warning: " << file << " cannot be resumed (" << *why << ") nor set aside (" << error
              << "); it is removed with the next save\n";
  }
}

Records RecordsFile::read(const std::vector<ModeKeys>& modes) {
  Records records = recordsFromJson(load(), modes);
  std::vector<std::string> kept = keptKeys(records);
  if (!kept.empty()) {
    std::string list;
    for (auto& k : kept) list += (list.empty() ? "" : ", ") + k;
    warnings_ << "dolve: warning: " << store_.path(fileName) << ": ignored " << list
              << " (not of the right type or out of range); the defaults serve, and the file keeps those values "
                 "until the game changes them\n";
  }
  // Records without a version count as old too: none or 17 may take in round.json, 18 may not.
  bool before = !records.version || *records.version < roundInRecordsSince;
  if (before && !records.round)
    takeInOldRound(records);
  else
    oldRoundLeft_ = store_.load(oldRoundFileName).status != engine::JsonStore::Loaded::Status::Missing;
  if (records.round)
    if (std::optional<std::string> why = stampProblem(*records.round)) setAsideRound(records, *why);
  return records;
}

void RecordsFile::setAsideRound(Records& records, const std::string& why) {
  if (!records.round) return;
  std::string aside = store_.asideName(oldRoundFileName, ".bad", maxSetAside), error;
  std::string where = "the kept round of " + store_.path(fileName);
  if (store_.save(aside, *records.round, &error))
    warnings_ << "dolve: warning: " << where << " cannot be resumed (" << why << "); kept it as "
              << store_.path(aside) << " and started without it\n";
  else
    warnings_ << "dolve: warning: " << where << " cannot be resumed (" << why << ") nor kept aside (" << error
              << "); started without it\n";
  // Forgotten even when the copy failed; records.json itself still holds the round until the next
  // save.
  records.round.reset();
}

bool RecordsFile::save(Records& records) {
  if (blocked_) return false;
  // Must precede recordsToJson: an unusable paintItems stays in the file while the stock is 2, but
  // once it has been saved as 3, a return to 2 is written as 2.
  forgetChangedKept(records);
  std::string error;
  if (store_.save(fileName, recordsToJson(records), &error)) {
    if (failing_) warnings_ << "dolve: the records are saved again\n";
    // Removal follows the write, so a kill in between leaves the round in both files, and the next
    // read merely marks round.json for removal. A failed removal keeps the flag for the next save.
    failing_ = false;
    // The records saved hold the kept round now: the file it lived in before is not read again.
    if (oldRoundLeft_ && records.version && *records.version >= roundInRecordsSince)
      oldRoundLeft_ = !store_.remove(oldRoundFileName);
    return true;
  }
  // Tested first so that the loss is told even when an earlier failure was already announced;
  // further failures while closing stay silent.
  if (closing_ && !saidLost_)
    warnings_ << "dolve: warning: the records cannot be saved as the game closes (" << error
              << "); what changed since they were last saved is lost\n";
  else if (!failing_ && !closing_)
    warnings_ << "dolve: warning: could not save the records (" << error
              << "); progress is kept in memory and saved as soon as saving works again\n";
  saidLost_ = saidLost_ || closing_;
  failing_ = true;
  return false;
}

}  // namespace dolve
