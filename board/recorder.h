#pragma once
/// The record of the round on a game screen, kept as it is played: started when the screen is
/// created (the board is seeded then), it hears every input the engine gets, goes on across
/// the runs of a round kept and resumed, and the round's end completes it and hands it to globals (roundRecord) for the score to travel with.

#include "app/globals.h"
#include "app/modes.h"
#include "app/round_record.h"
#include "board/saved_round.h"
#include "engine/engine.h"

namespace dolve {

class RoundRecorder {
 public:
  /// Begins the record of a round that starts now on the board grown from seed, played on
  /// ticket (empty: none); inputs are heard while owner lives.
  RoundRecorder(engine::Engine& engine, Globals& g, const ModeRules& rules, engine::Tie owner, std::string ticket,
                std::int64_t seed);
  /// Carries on the record of a round kept in an earlier run (its end is where it was kept),
  /// ticket and all: the resume is a pause in it, and the inputs from now on are on this run's
  /// clock.
  RoundRecorder(engine::Engine& engine, Globals& g, RoundRecord kept, engine::Tie owner);

  /// The round ended now with score: the record is complete and goes to globals.
  void finish(int score);
  /// True once the round has ended.
  bool finished() const { return finished_; }
  const RoundRecord& record() const { return record_; }
  /// The record so far as text, ending now with score, for the round to be kept with.
  std::string sofar(int score) const;

 private:
  void heard(const engine::InputEvent& e);

  engine::Engine& engine_;
  Globals& g_;
  RoundRecord record_;
  bool finished_ = false;
};

/// The record a kept round carries on; none when it has none, or one of another build or mode,
/// which no replay of this round could take.
std::optional<RoundRecord> keptRecord(const SavedRound& round, const ModeRules& rules);

}  // namespace dolve
