#pragma once
/// Watching a recorded round: the round played again in the game's own scenes, exactly as it
/// was played, with the finger's circle where the record's touch is, at 1x, 2x or 4x of its own
/// time, pausable, and closed at any moment (CLOSE, Escape or Back). It runs on an engine of
/// its own with no data folder, so watching changes no record, achievement or score.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "scenes/replayed_round.h"

namespace dolve {

class Watch final : public engine::Guest {
 public:
  /// The round of the record's text, at its start, to be shown on host; null with why when it
  /// cannot be watched.
  static std::unique_ptr<Watch> open(std::string_view text, engine::Engine& host, std::string& error);

  engine::Engine& shown() override { return replay_->engine(); }
  void advance(double ms) override;
  void touch(engine::InputEvent::Kind phase, float x, float y) override;
  void key(const engine::KeyEvent& e) override;
  bool done() const override { return closed_; }
  engine::Placement placement() const override { return fit_; }
  void hostResized(engine::Size host) override;

  int speed() const { return speed_; }
  /// 1, 2 or 4.
  void setSpeed(int speed);
  bool paused() const { return paused_; }
  void togglePause();
  /// True once the round has been shown to its end.
  bool finished() const;
  void close();
  /// Runs once the player closes the watch.
  void onClose(std::function<void()> fn) { onClose_ = std::move(fn); }

  /// The watch's own controls and finger, drawn above the round: the last group of the stage.
  engine::Group& layer() { return *layer_; }
  ReplayedRound& round() { return *replay_; }

 private:
  Watch(std::unique_ptr<ReplayedRound> replay, float hostW, float hostH);
  /// Puts the controls and the finger on the stage of the run being played, and lays them out.
  void attach();
  void playTo(double ms);
  /// Fits the round into the host and lays the controls along its bottom, for both sizes now.
  void layOut();
  void showControls();

  std::unique_ptr<ReplayedRound> replay_;
  engine::Group* layer_ = nullptr;
  engine::Image* finger_ = nullptr;
  engine::Text* closeLabel_ = nullptr;
  engine::Text* speedLabel_ = nullptr;
  engine::Text* pauseLabel_ = nullptr;
  engine::Size host_;  ///< the host's visible content area
  engine::Rect* bar_ = nullptr;
  engine::Placement fit_;  ///< the round's content area fitted into the host's
  float barTop_ = 0;       ///< where the controls' bar begins
  int speed_ = 1;
  bool paused_ = false;
  bool closed_ = false;
  bool broken_ = false;  ///< a resume of the record did not follow from its replay
  bool pressing_ = false;  ///< a touch began on the controls' bar
  std::function<void()> onClose_;
};

}  // namespace dolve
