#include "app/sharing.h"

#include "app/achievements.h"
#include "app/config.h"
#include "app/standard_screen.h"

namespace dolve {

namespace {

// A share control's handler: the click when the touch begins, act() when it ends.
std::function<void(const engine::TouchEvent&)> shareControl(engine::Engine& engine, Globals& g,
                                                            std::function<void(const std::string&)> act) {
  return [&engine, &g, act = std::move(act)](const engine::TouchEvent& e) {
    if (e.phase == engine::TouchEvent::Phase::Began) {
      g.play(engine, g.clickSound);
    } else if (e.phase == engine::TouchEvent::Phase::Ended) {
      act(shareTextOf(e));
    }
  };
}

}  // namespace

void installSharing(engine::Engine& engine, Globals& g) {
  const std::string& web = gameConfig().webAddress;

  // Android's generic popup: the address goes in the message; no completion, so no achievement.
  g.shareListener = shareControl(engine, g, [&engine, &g, web](const std::string& text) {
    g.analyticsEvent("Share");
    engine.popups().share(engine.tie(), {.message = text + " " + web, .service = "", .url = ""});
  });
  auto serviceShare = [&engine, &g, web](const char* event, const char* service) {
    return shareControl(engine, g, [&engine, &g, web, event, service](const std::string& text) {
      g.analyticsEvent(event);
      engine.popups().share(engine.tie(), {.message = text, .service = service, .url = web},
                            [&g](bool sent) { g.shareComplete(sent); });
    });
  };
  g.twitterListener = serviceShare("Share Twitter", "twitter");
  g.facebookListener = serviceShare("Share Facebook", "facebook");

  g.shareComplete = [&engine, &g](bool sent) {
    if (!sent || g.records.shared) return;
    const Achievement& share = *achievementForRecord(&Records::shared);
    g.closeScene();
    engine.clock().after(leaveDelayMs, engine.tie(),
                         [&engine, scene = std::string(share.scene)] { engine.scenes().open(scene); });
    if (g.services->isGameNetwork()) g.services->submitAchievement(std::string(share.serviceID));
    g.records.shared = true;
    giveAward(g, share.award);
    g.saveRecords();
  };

  g.ratingPopup = [&engine, &g] {
    engine.popups().alert(engine.tie(), "Rate Dolve",
                          "Thanks for playing Dolve! If you like Dolve, please let everyone know by rating it.",
                          {"No Thanks", "Rate"}, [&g](int button) { g.doRating(button); });
  };
  g.doRating = [&engine](int button) {
    if (button != 2) return;
    engine.openUrl(storePage(engine.platform()));
  };
}

}  // namespace dolve
