/*
 * Judges a round's record by decoding it, playing it again and comparing the record the replay
 * itself writes with the one given. verifyRecord returns at the first failure, and its Verdict
 * keeps what was learnt up to then, so a refused record can still show its claims and the replay's
 * score. The order of the checks (end time, score, then the rest) decides which reason is given.
 * verifyLines passes it one line at a time on a shared backend and turns each result into a line
 * of JSON.
 */
#include "scenes/verify.h"

#include <cctype>
#include <cmath>
#include <istream>
#include <ostream>
#include <sstream>

#include "app/achievements.h"
#include "app/globals.h"
#include "app/modes.h"
#include "engine/utf8.h"
#include "scenes/replayed_round.h"

namespace dolve {

// The keys depend on how far the check came: text that cannot be decoded gives just "accepted" and
// "error", while a wrong score gives "claimed" and "score" side by side.
nlohmann::json Verdict::json() const {
  nlohmann::json j{{"accepted", accepted}};
  if (!accepted) j["error"] = error;
  if (record) {
    j["build"] = record->build;
    j["mode"] = record->mode;
    j["seed"] = record->seed;
    j["ticket"] = record->ticket;
    j["paint"] = record->paint;
    j["extend"] = record->extend;
    j["inputs"] = record->inputs.size();
    j["resumes"] = record->resumes.size();
    j["claimed"] = record->score;
    j["startMs"] = record->startMs;
    j["endMs"] = record->endMs;
  }
  if (score) j["score"] = *score;
  if (accepted) j["earned"] = earned;
  return j;
}

namespace {

std::string ms(double t) {
  std::ostringstream s;
  // At the stream's default of 6 digits, 123456.789 would print as 123457, and two different end
  // times could look the same in a reason.
  s.precision(15);
  s << t;
  return s.str();
}

/// The first place where the replay's record differs from the one given, for the reason.
std::string firstDifference(const RoundRecord& given, const RoundRecord& replayed) {
  // With 5 and 7 inputs the first 5 are compared, so an altered input is named before the
  // differing counts are.
  std::size_t n = std::min(given.inputs.size(), replayed.inputs.size());
  for (std::size_t i = 0; i < n; ++i)
    if (!(given.inputs[i] == replayed.inputs[i]))
      return "input " + std::to_string(i + 1) + " did not reach the game as the record has it";
  if (given.inputs.size() != replayed.inputs.size())
    return "the replay heard " + std::to_string(replayed.inputs.size()) + " inputs, the record holds " +
           std::to_string(given.inputs.size());
  if (given.resumes != replayed.resumes) return "the replay kept and resumed the round otherwise than the record";
  // Reached once inputs and resumes agree; verifyRecord has compared the end time and the score
  // before calling.
  return "the replay's start differs from the record's";
}

}  // namespace

Verdict verifyRecord(std::string_view text, engine::Backend& backend) {
  Verdict v;
  // Returns a copy of v as it stands, so fields set before the refusal go out with it.
  auto refuse = [&v](std::string why) {
    v.error = std::move(why);
    return v;
  };
  DecodedRecord decoded = decodeRecord(text);
  if (!decoded.record) return refuse(decoded.error);
  // Kept before the replay, so that later refusals still report the record's claims; r refers into
  // it from here on.
  v.record = decoded.record;
  const RoundRecord& r = *v.record;
  std::string why;
  std::unique_ptr<ReplayedRound> replay = ReplayedRound::open(r, backend, why);
  if (!replay) return refuse(why);
  // One pass for each run: deliver its inputs, play on to its end, then open the next run unless
  // this was the last.
  for (;;) {
    while (!replay->allDelivered()) {
      replay->runToNext();
      // The round may end on the way to the input's time. With 4 inputs delivered of 6, the one
      // left waiting is reported as input 5 of 6.
      if (replay->roundEnded())
        return refuse("input " + std::to_string(replay->delivered() + 1) + " of " + std::to_string(r.inputs.size()) +
                      " comes after the round ended");
      replay->deliverNext();
    }
    replay->runTo(replay->runEnd());
    if (replay->lastRun()) break;
    if (!replay->nextRun(why)) return refuse(why);
  }
  if (!replay->roundEnded()) return refuse("the round has not ended at " + ms(r.endMs) + " ms, where the record ends it");
  DecodedRecord again = decodeRecord(replay->globals().roundRecord);
  if (!again.record) return refuse("the replay's own record cannot be read: " + again.error);
  const RoundRecord& replayed = *again.record;
  // Set before the comparisons, so a refusal over the end time or score carries the replay's score
  // too.
  v.score = replayed.score;
  // Compared exactly, with no tolerance.
  if (replayed.endMs != r.endMs)
    return refuse("the round ended at " + ms(replayed.endMs) + " ms, not at " + ms(r.endMs) + " ms as the record says");
  if (replayed.score != r.score)
    return refuse("the round scores " + std::to_string(replayed.score) + ", not " + std::to_string(r.score) +
                  " as the record claims");
  if (!(replayed == r)) return refuse(firstDifference(r, replayed));
  v.accepted = true;
  // What the round earned on its own, as the end of the round tests it; the games counted and
  // shares are not the round's to show.
  const RoundResults results{.totalScore = replayed.score, .bestCombo = replay->globals().bestCombo};
  for (const Achievement& a : achievements())
    if (a.tested == Tested::BeforeCounting && a.condition(results)) v.earned.emplace_back(a.serviceID);
  return v;
}

int verifyLines(std::istream& in, std::ostream& out, engine::Backend& backend) {
  int records = 0, refused = 0;
  for (;;) {
    // Read a line, keeping no more of it than a record can be.
    std::string line;
    // Counts the whole line while the kept text stops at maxRecordChars, so memory stays bounded
    // and the reason can give the true length.
    std::size_t length = 0;
    // Tells an empty line from the end of the input; a last line without a line break is still
    // read.
    bool any = false;
    for (int c; (c = in.get()) != std::char_traits<char>::eof();) {
      any = true;
      if (c == '\n') break;
      if (++length <= maxRecordChars) line += static_cast<char>(c);
    }
    if (!any) break;
    bool tooLong = length > maxRecordChars;
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    std::size_t first = line.find_first_not_of(" \t");
    // A blank line is no record: it gets no verdict and does not count.
    if (first == std::string::npos) continue;
    ++records;
    Verdict v;
    if (tooLong)
      v.error = "the record is " + std::to_string(length) + " characters long; a round's record is at most " +
                std::to_string(maxRecordChars);
    else
      try {
        v = verifyRecord(std::string_view(line).substr(first), backend);
      } catch (const std::exception& e) {
        // Whatever a record does, the next one is still heard: this one is refused.
        v = Verdict{};
        v.error = std::string("the record could not be played: ") + e.what();
      }
    if (!v.accepted) ++refused;
    // The verdict is always one line of valid JSON, whatever text it carries.
    out << engine::jsonText(v.json()) << std::endl;
  }
  if (records == 0)
    out << engine::jsonText(nlohmann::json{{"accepted", false}, {"error", "no record was given"}}) << std::endl;
  return records > 0 && refused == 0 ? 0 : 1;
}

}  // namespace dolve
