#pragma once
/// round.json on disk: the round in progress, kept so that it can be resumed at the next start.
/// Written whole and atomically as records.json is, stamped with the game's release. A file
/// that cannot be resumed (not JSON, not a kept round, another release's) is set aside under a
/// name of its own (round.json.bad, then .bad.1 and so on) with one warning, and no round is
/// offered.

#include <iosfwd>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/storage.h"

namespace dolve {

class RoundFile {
 public:
  /// warnings receives one line per problem (standard error in the game).
  RoundFile(engine::JsonStore& store, std::ostream& warnings) : store_(store), warnings_(warnings) {}

  /// The kept round, if there is one of this release; nothing otherwise.
  std::optional<nlohmann::json> read();
  /// Sets a kept round that cannot be resumed aside, saying why once.
  void setAside(const std::string& why);
  /// Keeps a round, replacing the one kept before; false when that failed (said once).
  bool save(const nlohmann::json& round);
  /// Forgets the kept round.
  void remove();

  static constexpr const char* fileName = "round.json";
  /// The release that writes and reads kept rounds.
  static const char* release();

 private:
  engine::JsonStore& store_;
  std::ostream& warnings_;
  bool failing_ = false;
};

}  // namespace dolve
