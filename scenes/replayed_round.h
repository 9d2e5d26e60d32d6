#pragma once
/// A recorded round played again on an engine of its own: the game as a launch builds it, with
/// nothing read from or written to a data folder and no analytics, its clock where it stood when
/// the round began, and the record's inputs delivered at their times. The check of a record
/// runs it as fast as it can; watching a round runs it at the player's pace and draws it.

#include <cstddef>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "app/globals.h"
#include "app/records_file.h"
#include "app/round_record.h"
#include "engine/engine.h"

namespace dolve {

class ReplayedRound {
 public:
  /// The round of record, ready at its start; null with why when it cannot be played here
  /// (another build, a mode the game does not have, a start off the record's clock).
  static std::unique_ptr<ReplayedRound> open(const RoundRecord& record, engine::Backend& backend, std::string& error);

  const RoundRecord& record() const { return record_; }
  engine::Engine& engine() { return *engine_; }
  Globals& globals() { return g_; }

  /// How many of the record's inputs have been delivered.
  std::size_t delivered() const { return next_; }
  bool allDelivered() const { return next_ >= record_.inputs.size(); }
  /// The clock time of the next input to deliver.
  double nextTime() const { return record_.inputs[next_].time; }
  /// Runs the clock on to the next input's time (not delivering it).
  void runToNext() { runTo(nextTime()); }
  /// Delivers the next input now.
  void deliverNext();
  /// Runs everything due until clock time ms, delivering no input.
  void runTo(double ms);
  /// True once the replayed round has ended (its record is made).
  bool roundEnded() const { return !g_.roundRecord.empty(); }

 private:
  ReplayedRound(const RoundRecord& record, engine::Backend& backend);

  RoundRecord record_;
  // Globals outlive the engine, whose scenes refer to them until they are destroyed.
  Globals g_;
  std::unique_ptr<engine::Engine> engine_;
  std::ostringstream warnings_;
  std::unique_ptr<RecordsFile> recordsFile_;
  std::size_t next_ = 0;
};

}  // namespace dolve
