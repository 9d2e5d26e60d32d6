#pragma once
/// Sharing and the rating prompt as the screens use them: the touch handlers of the share
/// controls, the end of a Twitter or Facebook share, and the one-time prompt for a store rating
/// with its answer. The game's own is made at start-up (app/sharing.h); a test puts one of its
/// own in globals.sharing.

#include "engine/display.h"

namespace dolve {

class Sharing {
 public:
  virtual ~Sharing() = default;

  /// Android's SHARE button: the platform's generic share of the control's text.
  virtual void shareListener(const engine::TouchEvent& e) = 0;
  /// The iOS Twitter icon.
  virtual void twitterListener(const engine::TouchEvent& e) = 0;
  /// The iOS Facebook icon.
  virtual void facebookListener(const engine::TouchEvent& e) = 0;
  /// A Twitter or Facebook share has ended; the first one sent earns the share achievement.
  virtual void shareComplete(bool sent) = 0;
  /// Asks for a store rating.
  virtual void ratingPopup() = 0;
  /// The rating prompt's answer: 2 opens the store page.
  virtual void doRating(int button) = 0;
};

}  // namespace dolve
