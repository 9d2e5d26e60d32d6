#pragma once
// Sharing that only records: each share control's release adds the control's share text to
// shared, each rating prompt counts in ratingPrompts. A test puts one in globals.sharing.

#include <string>
#include <vector>

#include "app/game_sharing.h"
#include "app/standard_screen.h"

namespace testing_support {

class FakeSharing : public dolve::Sharing {
 public:
  FakeSharing(std::vector<std::string>& shared, int& ratingPrompts) : shared_(shared), ratingPrompts_(ratingPrompts) {}

  void shareListener(const engine::TouchEvent& e) override { post(e); }
  void twitterListener(const engine::TouchEvent& e) override { post(e); }
  void facebookListener(const engine::TouchEvent& e) override { post(e); }
  void shareComplete(bool) override {}
  void ratingPopup() override { ++ratingPrompts_; }
  void doRating(int) override {}

 private:
  void post(const engine::TouchEvent& e) {
    if (e.phase == engine::TouchEvent::Phase::Ended) shared_.push_back(dolve::shareTextOf(e));
  }

  std::vector<std::string>& shared_;
  int& ratingPrompts_;
};

}  // namespace testing_support
