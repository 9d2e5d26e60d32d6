/*
 * Turns touches on share controls into share popups and rewards the first completed one. A touch
 * passes through control(), which clicks on the way down and shares on the way up; Twitter and
 * Facebook shares then report to shareComplete, which slides the screen away, opens the
 * achievement's scene and saves the award. The rating prompt is separate and ends in the store
 * page.
 */
#include "app/sharing.h"

#include "app/achievements.h"
#include "app/config.h"
#include "app/standard_screen.h"

namespace dolve {

namespace {

// The game's sharing on the engine's popups.
class EngineSharing final : public Sharing {
 public:
  EngineSharing(engine::Engine& engine, Globals& g) : engine_(engine), g_(g), web_(gameConfig().webAddress) {}

  // Android's generic popup: the address goes in the message; no completion, so no achievement.
  void shareListener(const engine::TouchEvent& e) override {
    control(e, [this](const std::string& text) {
      g_.analyticsEvent("Share");
      engine_.popups().share(engine_.tie(), {.message = text + " " + web_, .service = "", .url = ""});
    });
  }
  void twitterListener(const engine::TouchEvent& e) override { serviceShare(e, "Share Twitter", "twitter"); }
  void facebookListener(const engine::TouchEvent& e) override { serviceShare(e, "Share Facebook", "facebook"); }

  void shareComplete(bool sent) override {
    // A cancelled share, or any share after the first rewarded one, changes nothing and leaves the
    // screen where it is.
    if (!sent || g_.records.shared) return;
    // Dereferenced unchecked: the achievement table must keep a row for Records::shared.
    const Achievement& share = *achievementForRecord(&Records::shared);
    g_.closeScene();
    // The wait lets the slide-out play first. The timer is tied to the engine rather than to the
    // screen being left.
    engine_.clock().after(leaveDelayMs, engine_.tie(),
                          [&engine = engine_, scene = std::string(share.scene)] { engine.scenes().open(scene); });
    // If signed out, nothing is sent now; the first sync of a later sign-in picks it up from the
    // shared flag, provided no sync has run yet.
    if (g_.services->isGameNetwork()) g_.services->submitAchievement(std::string(share.serviceID));
    g_.records.shared = true;
    giveAward(g_, share.award);
    // Saving comes last so that the flag set above is part of what is written.
    g_.saveRecords();
  }

  void ratingPopup() override {
    engine_.popups().alert(engine_.tie(), "Rate Dolve",
                           "Thanks for playing Dolve! If you like Dolve, please let everyone know by rating it.",
                           {"No Thanks", "Rate"}, [&g = g_](int button) { g.sharing->doRating(button); });
  }
  void doRating(int button) override {
    // Button 2 is "Rate"; "No Thanks" is 1 and ends here.
    if (button != 2) return;
    engine_.openUrl(storePage(engine_.platform()));
  }

 private:
  // A share control: the click when the touch begins, act() with its text when it ends.
  template <typename Act>
  void control(const engine::TouchEvent& e, Act act) {
    // Other phases, such as a move or a cancelled touch, are ignored, so a touch that never ends
    // shares nothing.
    if (e.phase == engine::TouchEvent::Phase::Began) {
      g_.play(engine_, g_.clickSound);
    } else if (e.phase == engine::TouchEvent::Phase::Ended) {
      act(shareTextOf(e));
    }
  }
  void serviceShare(const engine::TouchEvent& e, const char* event, const char* service) {
    control(e, [this, event, service](const std::string& text) {
      g_.analyticsEvent(event);
      // The address travels in its own field here, while shareListener appends it to the message.
      engine_.popups().share(engine_.tie(), {.message = text, .service = service, .url = web_},
                             [&g = g_](bool sent) { g.sharing->shareComplete(sent); });
    });
  }

  engine::Engine& engine_;
  Globals& g_;
  const std::string web_;
};

}  // namespace

void installSharing(engine::Engine& engine, Globals& g) { g.sharing = std::make_unique<EngineSharing>(engine, g); }

}  // namespace dolve
