#include "scenes/replayed_round.h"

#include "app/modes.h"
#include "scenes/launch.h"

namespace dolve {

namespace {

engine::EngineConfig configOf(const RoundRecord& r) {
  engine::EngineConfig config;
  config.platform = r.platform;
  config.contentWidth = r.w, config.contentHeight = r.h;
  config.pixelScale = r.pixelScale;
  config.startMs = r.clockStart;
  return config;  // no data folder: nothing is read or written
}

}  // namespace

ReplayedRound::ReplayedRound(const RoundRecord& record, engine::Backend& backend)
    : record_(record), engine_(std::make_unique<engine::Engine>(configOf(record), backend)) {}

std::unique_ptr<ReplayedRound> ReplayedRound::open(const RoundRecord& r, engine::Backend& backend,
                                                   std::string& error) {
  if (r.build != buildName()) {
    error = "the record comes from another build of the game (" + r.build + "); this one is " + buildName();
    return nullptr;
  }
  const ModeRules* rules = modeNamed(r.mode);
  if (!rules) {
    error = "the record's mode \"" + r.mode + "\" is not one of the game's";
    return nullptr;
  }
  std::unique_ptr<ReplayedRound> p(new ReplayedRound(r, backend));
  engine::Engine& engine = *p->engine_;
  engine.events().setEnabled(false);
  if (!engine.clock().resumeAt(r.startFrames, r.startMs)) {
    error = "the round's start does not fall on the record's clock";
    return nullptr;
  }
  p->recordsFile_ = std::make_unique<RecordsFile>(engine.storage(), p->warnings_);
  assembleGame(engine, p->g_, *p->recordsFile_,
               {.firstScene = rules->scene, .withoutScenes = {}, .modes = allModes(), .saves = false});
  // A ranked round's board grew from its ticket's seed.
  if (!r.ticket.empty()) p->g_.replayTicket = engine::Ticket{r.ticket, r.seed, 0};
  p->g_.setTotalPaint(r.paint);
  p->g_.setTotalExtend(r.extend);
  engine.settle();  // the game screen is created now: its board seeded, its record begun
  return p;
}

void ReplayedRound::deliverNext() { engine_->replay(record_.inputs[next_++]); }

void ReplayedRound::runTo(double ms) { engine_->advance(ms - engine_->now()); }

}  // namespace dolve
