#pragma once
/// The record of the round on a game screen, kept as it is played: started when the screen is
/// created (the board is seeded then), it hears every input the engine gets, and the round's
/// end completes it and hands it to globals (roundRecord) for the score to travel with.

#include "app/globals.h"
#include "app/modes.h"
#include "app/round_record.h"
#include "engine/engine.h"

namespace dolve {

class RoundRecorder {
 public:
  /// Begins the record of a round that starts now on the board grown from seed, played on
  /// ticket (empty: none); inputs are heard while owner lives.
  RoundRecorder(engine::Engine& engine, Globals& g, const ModeRules& rules, engine::Tie owner, std::string ticket,
                std::int64_t seed);

  /// The round ended now with score: the record is complete and goes to globals.
  void finish(int score);
  /// True once the round has ended.
  bool finished() const { return finished_; }
  const RoundRecord& record() const { return record_; }

 private:
  void heard(const engine::InputEvent& e);

  engine::Engine& engine_;
  Globals& g_;
  RoundRecord record_;
  bool finished_ = false;
};

}  // namespace dolve
