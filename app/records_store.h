#pragma once
/// Where the records are kept, behind an interface as the game services are: the game's own
/// writes records.json (RecordsFile) and tries a failed save again every second of game time
/// until it works; a run that keeps nothing (a replay) has one that writes nothing; a test may
/// put its own. Every write of the records goes through it (Globals::saveRecords and
/// setAsideRound).

#include <string>

#include "app/records.h"

namespace dolve {

class RecordsStore {
 public:
  virtual ~RecordsStore() = default;
  /// Writes the records whole, at once; a save that fails is tried again until one works.
  virtual void save(Records& records) = 0;
  /// Puts the kept round of records aside (it cannot be resumed), saying why once, then saves
  /// the records without it.
  virtual void setAsideRound(Records& records, const std::string& why) = 0;
};

}  // namespace dolve
