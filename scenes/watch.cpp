#include "scenes/watch.h"

#include <algorithm>

namespace dolve {

namespace {

constexpr float barHeight = 80;
constexpr float fingerSize = 64;

}  // namespace

std::unique_ptr<Watch> Watch::open(std::string_view text, engine::Engine& host, std::string& error) {
  DecodedRecord decoded = decodeRecord(text);
  if (!decoded.record) {
    error = decoded.error;
    return nullptr;
  }
  std::unique_ptr<ReplayedRound> replay = ReplayedRound::open(*decoded.record, host.backend(), error);
  if (!replay) return nullptr;
  return std::unique_ptr<Watch>(new Watch(std::move(replay), host.w(), host.h()));
}

Watch::Watch(std::unique_ptr<ReplayedRound> replay, float hostW, float hostH)
    : replay_(std::move(replay)), host_{hostW, hostH} {
  attach();
}

void Watch::attach() {
  engine::Engine& e = replay_->engine();
  // Above the scenes and their popups, listening to nothing: the round hears only its record.
  layer_ = &e.stage().root().addGroup();
  finger_ = &layer_->addImage("finger.png", fingerSize, fingerSize);
  finger_->visible = false;
  bar_ = &layer_->addRect(e.w(), barHeight, {0, 0, 0, 0.75f});
  engine::TextStyle style{.font = "VarelaRound-Regular", .size = 28};
  closeLabel_ = &layer_->addText("CLOSE", style);
  speedLabel_ = &layer_->addText("1x", style);
  pauseLabel_ = &layer_->addText("PAUSE", style);
  layOut();
  // A round played across a resize resizes as it is played again.
  e.onResize(e.tie(), [this](engine::Size) { layOut(); });
  showControls();
}

void Watch::hostResized(engine::Size host) {
  host_ = host;
  layOut();
}

void Watch::layOut() {
  engine::Engine& e = replay_->engine();
  // Whole, centred, never enlarged.
  double scale = std::min({1.0, double(host_.width) / e.w(), double(host_.height) / e.h()});
  fit_ = {scale, scale, (host_.width - scale * e.w()) / 2, (host_.height - scale * e.h()) / 2};
  // Along the bottom, over the power-ups and the pause button, which a watcher does not use:
  // the board and the score stay in view.
  barTop_ = e.h() - barHeight;
  bar_->width = e.w();
  bar_->x = e.w() / 2, bar_->y = barTop_ + barHeight / 2;
  // The bar's thirds: close, speed, pause.
  closeLabel_->x = e.w() / 6, speedLabel_->x = e.w() / 2, pauseLabel_->x = e.w() * 5 / 6;
  closeLabel_->y = speedLabel_->y = pauseLabel_->y = barTop_ + barHeight / 2;
}

bool Watch::finished() const {
  return broken_ || (replay_->lastRun() && replay_->engine().now() >= replay_->record().endMs);
}

void Watch::advance(double ms) {
  if (paused_ || closed_ || finished()) return;
  // A round resumed at a later start goes straight on from where its run before was kept: the
  // time between the runs is not the round's.
  double left = ms * speed_;
  for (;;) {
    double now = replay_->engine().now(), end = replay_->runEnd();
    double to = std::min(now + left, end);
    left -= to - now;
    playTo(to);
    if (replay_->lastRun() || to < end) break;
    std::string why;
    if (!replay_->nextRun(why)) {
      broken_ = true;  // the record resumes a round its replay did not keep: it ends here
      break;
    }
    attach();
  }
  if (finished()) showControls();
}

void Watch::playTo(double ms) {
  // The round as it stood at ms: what was due by then has run, an input at ms itself not yet
  // (unless ms is the run's end), just as a dump of the round then showed it.
  bool end = ms >= replay_->runEnd();
  while (!replay_->allDelivered() && (replay_->nextTime() < ms || (end && replay_->nextTime() <= ms))) {
    const engine::InputEvent& in = replay_->record().inputs[replay_->delivered()];
    replay_->runToNext();
    replay_->deliverNext();
    using Kind = engine::InputEvent::Kind;
    if (in.kind == Kind::Began || in.kind == Kind::Moved) {
      finger_->visible = true;
      finger_->x = in.x, finger_->y = in.y;
    } else if (in.kind == Kind::Ended || in.kind == Kind::Cancelled) {
      finger_->visible = false;
    }
  }
  replay_->runTo(ms);
}

void Watch::setSpeed(int speed) {
  speed_ = speed == 2 || speed == 4 ? speed : 1;
  showControls();
}

void Watch::togglePause() {
  paused_ = !paused_;
  showControls();
}

void Watch::close() {
  if (closed_) return;
  closed_ = true;
  if (onClose_) onClose_();
}

void Watch::showControls() {
  speedLabel_->setText(std::to_string(speed_) + "x");
  pauseLabel_->setText(finished() ? "END" : paused_ ? "PLAY" : "PAUSE");
}

void Watch::touch(engine::InputEvent::Kind phase, float hostX, float hostY) {
  using Kind = engine::InputEvent::Kind;
  // The host's point on the round's content area.
  float x = static_cast<float>((hostX - fit_.tx) / fit_.sx), y = static_cast<float>((hostY - fit_.ty) / fit_.sy);
  // A control acts when the touch both began and ended on the bar, as a button does.
  if (phase == Kind::Began) pressing_ = y >= barTop_;
  if (phase == Kind::Cancelled) pressing_ = false;
  if (phase != Kind::Ended || !pressing_) return;
  pressing_ = false;
  if (y < barTop_) return;
  float w = replay_->engine().w();
  if (x < w / 3)
    close();
  else if (x < w * 2 / 3)
    setSpeed(speed_ * 2);
  else if (!finished())
    togglePause();
}

void Watch::key(const engine::KeyEvent& e) {
  using engine::Key;
  if (e.ctrl || e.alt) return;
  switch (e.key) {
    case Key::Escape:
    case Key::Backspace:
      return close();
    case Key::Space:
    case Key::P:
      if (!finished()) togglePause();
      return;
    case Key::Num1:
      return setSpeed(1);
    case Key::Num2:
      return setSpeed(2);
    case Key::Num4:
      return setSpeed(4);
    default:
      return;
  }
}

}  // namespace dolve
