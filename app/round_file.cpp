/*
 * Stores one round beside the release that wrote it, and gives it back only to that same release.
 * read() tests the file step by step, and a file that fails goes to setAside(), which moves it
 * away or else deletes it, so that it is not refused again at the next start. A failed save or
 * set-aside does not stop later saves.
 */
#include "app/round_file.h"

#include <ostream>

#include "app/records_file.h"

namespace dolve {

const char* RoundFile::release() { return DOLVE_RELEASE; }

std::optional<nlohmann::json> RoundFile::read() {
  auto loaded = store_.load(fileName);
  using Status = engine::JsonStore::Loaded::Status;
  if (loaded.status == Status::Missing) return std::nullopt;
  if (loaded.status == Status::Unreadable) {
    setAside(loaded.error);
    return std::nullopt;
  }
  const nlohmann::json& v = loaded.value;
  // The order matters: contains and the type test come before v["release"] is read, since indexing
  // a const object by an absent key is undefined.
  if (!v.is_object() || !v.contains("release") || !v["release"].is_string() || !v.contains("round")) {
    setAside("it is not a kept round");
    return std::nullopt;
  }
  if (v["release"] != release()) {
    setAside("it was kept by release " + v["release"].get<std::string>() + ", this is " + release());
    return std::nullopt;
  }
  return v["round"];
}

void RoundFile::setAside(const std::string& why) {
  std::string file = store_.path(fileName), keptAs, error;
  // Shares the limit of the records file. Once no name is left or the move fails, the round is
  // deleted, unlike damaged records, which stay in place.
  if (store_.setAside(fileName, ".bad", RecordsFile::maxSetAside, &keptAs, &error))
    warnings_ << "dolve: warning: " << file << " cannot be resumed (" << why << "); kept it as " << keptAs
              << " and started without it\n";
  else if (store_.remove(fileName, &error))
    warnings_ << "dolve: warning: " << file << " cannot be resumed (" << why << ") nor set aside; removed it\n";
  else
    warnings_ << "dolve: warning: " << file << " cannot be resumed (" << why << ") nor set aside (" << error << ")\n";
}

bool RoundFile::save(const nlohmann::json& round) {
  std::string error;
  if (store_.save(fileName, {{"release", release()}, {"round", round}}, &error)) {
    // Rearms the warning, so a later run of failures is reported once again.
    failing_ = false;
    return true;
  }
  if (!failing_)
    warnings_ << "dolve: warning: could not keep the round in progress (" << error
              << "); it cannot be resumed if the game is closed now\n";
  failing_ = true;
  return false;
}

void RoundFile::remove() {
  std::string error;
  if (!store_.remove(fileName, &error)) warnings_ << "dolve: warning: " << error << "\n";
}

}  // namespace dolve
