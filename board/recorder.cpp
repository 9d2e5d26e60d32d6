#include "board/recorder.h"

namespace dolve {

RoundRecorder::RoundRecorder(engine::Engine& engine, Globals& g, const ModeRules& rules, engine::Tie owner,
                             std::string ticket, std::int64_t seed)
    : engine_(engine), g_(g) {
  const engine::Clock& clock = engine.clock();
  record_.build = buildName();
  record_.mode = rules.mode;
  record_.platform = engine.platform();
  record_.w = engine.w(), record_.h = engine.h(), record_.pixelScale = engine.pixelScale();
  record_.clockStart = clock.start();
  record_.startFrames = clock.frames();
  record_.startMs = clock.now();
  record_.ticket = std::move(ticket);
  record_.seed = seed;
  record_.paint = g.totalPaint, record_.extend = g.totalExtend;
  // The record of the last round is not this round's.
  g.roundRecord.clear();
  engine.onInput(std::move(owner), [this](const engine::InputEvent& e) { heard(e); });
}

RoundRecorder::RoundRecorder(engine::Engine& engine, Globals& g, RoundRecord kept, engine::Tie owner)
    : engine_(engine), g_(g), record_(std::move(kept)) {
  const engine::Clock& clock = engine.clock();
  RoundRecord::Resume resume;
  resume.firstInput = record_.inputs.size();
  resume.keptFrames = record_.endFrames, resume.keptMs = record_.endMs;
  resume.platform = engine.platform();
  resume.w = engine.w(), resume.h = engine.h(), resume.pixelScale = engine.pixelScale();
  resume.clockStart = clock.start();
  resume.startFrames = clock.frames();
  resume.startMs = clock.now();
  resume.paint = g.totalPaint, resume.extend = g.totalExtend;
  record_.resumes.push_back(resume);
  g.roundRecord.clear();
  engine.onInput(std::move(owner), [this](const engine::InputEvent& e) { heard(e); });
}

std::string RoundRecorder::sofar(int score) const {
  RoundRecord r = record_;
  r.endFrames = engine_.clock().frames();
  r.endMs = engine_.clock().now();
  r.score = score;
  return encodeRecord(r);
}

void RoundRecorder::heard(const engine::InputEvent& e) {
  if (finished_) return;
  // Of the moves within one frame only the last counts: a move only tells the board where the
  // finger is, and the board reads that once a frame (buttons change only their look). So a
  // mouse that reports a thousand times a second costs no more than one report a frame.
  auto& inputs = record_.inputs;
  using Kind = engine::InputEvent::Kind;
  if (e.kind == Kind::Moved && !inputs.empty() && inputs.back().kind == Kind::Moved &&
      inputs.back().frames == e.frames) {
    inputs.back() = e;
    return;
  }
  inputs.push_back(e);
}

void RoundRecorder::finish(int score) {
  if (finished_) return;
  finished_ = true;
  record_.endFrames = engine_.clock().frames();
  record_.endMs = engine_.clock().now();
  record_.score = score;
  g_.roundRecord = encodeRecord(record_);
}

std::optional<RoundRecord> keptRecord(const SavedRound& round, const ModeRules& rules) {
  if (round.record.empty()) return std::nullopt;
  DecodedRecord decoded = decodeRecord(round.record);
  if (!decoded.record || decoded.record->build != buildName() || decoded.record->mode != rules.mode)
    return std::nullopt;
  return decoded.record;
}

}  // namespace dolve
