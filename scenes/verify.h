#pragma once
/// The check of a round's record: the round is played again from its record on a fresh engine,
/// with the game's own scenes and rules (a round kept and resumed: each run on an engine of its
/// own, carrying on the round as the replay kept it), and the record is accepted only when the replay ends
/// the round exactly where the record does, with its score, having heard exactly its inputs.
/// Anything else (another build, a damaged or cut record, an invented or edited input, a
/// round that does not end) is refused with the reason.

#include <iosfwd>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/round_record.h"
#include "engine/backend.h"

namespace dolve {

struct Verdict {
  bool accepted = false;
  std::string error;                  ///< why it was refused
  std::optional<RoundRecord> record;  ///< the record as read
  std::optional<int> score;           ///< the replay's score, once its round ended
  /// The achievements about one round that the replayed round earned (their service
  /// identifiers, in table order), once it is accepted.
  std::vector<std::string> earned;

  /// {"accepted", "error"?, "build", "mode", "ticket", "seed", "paint", "extend", "inputs",
  /// "resumes", "claimed", "score", "startMs", "endMs", "earned"}: what the record says and what
  /// the replay computed.
  nlohmann::json json() const;
};

/// Plays the record's round again on backend (which measures texts as the game's did).
Verdict verifyRecord(std::string_view text, engine::Backend& backend);

/// dolve --verify: reads one record a line (longer lines than a record can be are refused
/// unread), writes one JSON verdict a line. Returns 0 when every record was accepted, 1 when
/// one was refused or there was none.
int verifyLines(std::istream& in, std::ostream& out, engine::Backend& backend);

}  // namespace dolve
