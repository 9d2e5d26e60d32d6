#pragma once
/// A recorded round played again on an engine of its own: the game as a launch builds it, with
/// nothing read from or written to a data folder and no analytics, its clock where it stood when
/// the round began, and the record's inputs delivered at their times. The check of a record
/// runs it as fast as it can; watching a round runs it at the player's pace and draws it.
///
/// A round kept when the game closed and resumed at a later start was played in several runs,
/// each on a clock, content area and stock of its own: each is replayed on an engine of its own,
/// a later one from the round as this replay kept it, so nothing of a resume is taken on trust.

#include <cstddef>
#include <memory>
#include <optional>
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
  ~ReplayedRound();

  const RoundRecord& record() const { return record_; }
  /// The engine of the run being played.
  engine::Engine& engine() { return *engine_; }
  Globals& globals() { return *g_; }

  /// The run being played: 0 the round's first, k the one after its k-th resume.
  std::size_t run() const { return run_; }
  bool lastRun() const { return run_ == record_.resumes.size(); }
  /// The clock time at which this run ends: where the round was kept for the next one, or the
  /// round's end.
  double runEnd() const { return lastRun() ? record_.endMs : record_.resumes[run_].keptMs; }

  /// How many of the record's inputs have been delivered.
  std::size_t delivered() const { return next_; }
  /// True once every input of this run has been delivered.
  bool allDelivered() const { return next_ >= runInputsEnd(); }
  /// The clock time of the next input to deliver.
  double nextTime() const { return record_.inputs[next_].time; }
  /// Runs the clock on to the next input's time (not delivering it).
  void runToNext() { runTo(nextTime()); }
  /// Delivers the next input now.
  void deliverNext();
  /// Runs everything due until clock time ms, delivering no input.
  void runTo(double ms);
  /// True once the replayed round has ended (its record is made).
  bool roundEnded() const { return !g_->roundRecord.empty(); }

  /// At this run's end (its inputs delivered, the clock at runEnd()), goes on to the next run:
  /// the round as this run kept it, on a new engine at the next run's start. False with why
  /// when this run did not keep the round where and as the record resumes it.
  bool nextRun(std::string& error);

 private:
  explicit ReplayedRound(const RoundRecord& record) : record_(record) {}
  /// Builds the engine of the current run; false with why when its start is off its clock.
  bool start(engine::Backend& backend, std::string& error);
  std::size_t runInputsEnd() const { return lastRun() ? record_.inputs.size() : record_.resumes[run_].firstInput; }
  void close();

  RoundRecord record_;
  engine::Backend* backend_ = nullptr;
  std::size_t run_ = 0;
  std::size_t next_ = 0;
  std::optional<nlohmann::json> kept_;      ///< the round as the run before kept it
  std::optional<nlohmann::json> keptHere_;  ///< the round as this run kept it at its end
  // Globals outlive the engine, whose scenes refer to them until they are destroyed.
  std::unique_ptr<Globals> g_;
  std::string warnings_;
  std::unique_ptr<RecordsFile> recordsFile_;
  std::unique_ptr<engine::Engine> engine_;
};

}  // namespace dolve
