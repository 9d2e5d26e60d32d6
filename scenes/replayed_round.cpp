#include "scenes/replayed_round.h"

#include <functional>
#include <memory>
#include <utility>

#include "app/modes.h"
#include "scenes/launch.h"

namespace dolve {

namespace {

// A replay keeps nothing: it only watches what each save would have written.
class WatchedSaves final : public RecordsStore {
 public:
  explicit WatchedSaves(std::function<void(const Records&)> saved) : saved_(std::move(saved)) {}
  void save(Records& records) override { saved_(records); }
  void setAsideRound(Records& records, const std::string&) override { records.round.reset(); }

 private:
  std::function<void(const Records&)> saved_;
};

}  // namespace

std::unique_ptr<ReplayedRound> ReplayedRound::open(const RoundRecord& r, engine::Backend& backend, std::string& error) {
  if (r.build != buildName()) {
    error = "the record comes from another build of the game (" + r.build + "); this one is " + buildName();
    return nullptr;
  }
  if (!modeNamed(r.mode)) {
    error = "the record's mode \"" + r.mode + "\" is not one of the game's";
    return nullptr;
  }
  std::unique_ptr<ReplayedRound> p(new ReplayedRound(r));
  if (!p->start(backend, error)) return nullptr;
  return p;
}

ReplayedRound::~ReplayedRound() { close(); }

void ReplayedRound::close() {
  // The engine's scenes refer to the records and the globals until they are gone.
  engine_.reset();
  recordsFile_.reset();
  g_.reset();
}

bool ReplayedRound::start(engine::Backend& backend, std::string& error) {
  backend_ = &backend;
  const RoundRecord& r = record_;
  const RoundRecord::Resume* resume = run_ > 0 ? &r.resumes[run_ - 1] : nullptr;
  const RoundRecord::Resume* cut = lastRun() ? nullptr : &r.resumes[run_];
  engine::EngineConfig config;  // no data folder: nothing is read or written
  config.platform = resume ? resume->platform : r.platform;
  config.contentWidth = resume ? resume->w : r.w, config.contentHeight = resume ? resume->h : r.h;
  config.pixelScale = resume ? resume->pixelScale : r.pixelScale;
  config.startMs = resume ? resume->clockStart : r.clockStart;
  close();
  g_ = std::make_unique<Globals>();
  engine_ = std::make_unique<engine::Engine>(config, backend);
  engine::Engine& engine = *engine_;
  Globals& g = *g_;
  engine.events().setEnabled(false);
  if (!engine.clock().resumeAt(resume ? resume->startFrames : r.startFrames, resume ? resume->startMs : r.startMs)) {
    error = "the round's start" + (resume ? " after resume " + std::to_string(run_) : std::string()) +
            " does not fall on the record's clock";
    return false;
  }
  recordsFile_ =
      std::make_unique<RecordsFile>(engine.storage(), engine::TextOut([this](std::string_view s) { warnings_ += s; }));
  assembleGame(engine, g, *recordsFile_,
               {.firstScene = modeNamed(r.mode)->scene, .withoutScenes = {}, .modes = allModes(), .saves = false});
  // A ranked round's board grew from its ticket's seed; a resumed run carries on the kept
  // board, ticket and all.
  if (!resume && !r.ticket.empty()) g.replayTicket = engine::Ticket{r.ticket, r.seed, 0};
  g.setTotalPaint(resume ? resume->paint : r.paint);
  g.setTotalExtend(resume ? resume->extend : r.extend);
  g.resumeRound = std::exchange(kept_, std::nullopt);
  // The round as it was kept at the moment the next run carries it on from: the records saved
  // then, with the round in them.
  keptHere_.reset();
  g.store = std::make_unique<WatchedSaves>([this, cut](const Records& records) {
    if (cut && records.round && engine_->clock().frames() == cut->keptFrames && engine_->now() == cut->keptMs)
      keptHere_ = (*records.round)["round"];
  });
  engine.settle();  // the game screen is created now: its board seeded (or kept), its record begun
  return true;
}

void ReplayedRound::deliverNext() { engine_->replay(record_.inputs[next_++]); }

void ReplayedRound::runTo(double ms) { engine_->advance(ms - engine_->now()); }

bool ReplayedRound::nextRun(std::string& error) {
  const std::string which = "resume " + std::to_string(run_ + 1);
  const RoundRecord::Resume& cut = record_.resumes[run_];
  if (roundEnded()) {
    error = "the round ended before " + which + " kept it";
    return false;
  }
  if (!keptHere_) {
    error = "the round was not kept where " + which + " carries it on";
    return false;
  }
  if (g_->totalPaint != cut.paint || g_->totalExtend != cut.extend) {
    error = "the stock at " + which + " is not the one the round was kept with";
    return false;
  }
  kept_ = std::move(keptHere_);
  ++run_;
  return start(*backend_, error);
}

}  // namespace dolve
