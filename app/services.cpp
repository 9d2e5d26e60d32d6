#include "app/services.h"

#include "app/achievements.h"

namespace dolve {

namespace {

engine::ServicesCatalogue catalogue(const Globals& g) {
  engine::ServicesCatalogue c;
  // The leaderboards in menu order.
  for (const ModeRules& m : g.modes)
    c.leaderboards.push_back({g.*m.leaderboardID, m.leaderboard.title, m.leaderboard.unit});
  for (const Achievement& a : achievements())
    c.achievements.push_back(
        {std::string(a.serviceID), std::string(a.name), std::string(a.description), std::string(a.picture)});
  c.titleFont = g.titleFontFace;
  c.bodyFont = g.copyFontFace;
  c.numberFont = g.endScoreFont;
  c.bar = g.titleBarColor;
  c.dimText = g.copyFontColor;
  c.mark = g.newHighFontColor;
  return c;
}

// Sends every earned achievement, in table order, once per launch.
void firstSync(Globals& g) {
  if (g.gameNetworkInitSync) return;
  for (const Achievement& a : achievements())
    if (g.records.*a.record) g.submitAchievement(std::string(a.serviceID));
  g.gameNetworkInitSync = true;
}

SignInResult fromResult(const engine::ServicesResult& r) { return {.isError = r.isError, .data = r.data}; }

// The alert of a view asked for while signed out on Android; "Sign In" tries again.
void offerSignIn(engine::Engine& engine, Globals& g, const std::string& title) {
  engine.popups().alert(engine.tie(), title, "Player not signed into Google Play Games.", {"Sign In", "Cancel"},
                        [&engine, &g](int button) {
                          if (button == 1) requestSignIn(engine, g);
                        });
}

}  // namespace

void requestSignIn(engine::Engine& engine, Globals& g) {
  engine.services().signIn(engine.tie(), [&g](const engine::ServicesResult& r) {
    if (g.gameNetworkLoginCallback) g.gameNetworkLoginCallback(fromResult(r));
  });
}

void installServices(engine::Engine& engine, Globals& g) {
  engine.services().setCatalogue(catalogue(g));

  // Nothing waits for the answers: the services keep the best and every unlock.
  g.submitHighscore = [&engine](const std::string& board, int score) {
    engine.services().submitScore(board, score, engine.tie(), [](bool) {});
  };
  g.submitAchievement = [&engine](const std::string& id) {
    engine.services().unlock(id, 100, false, engine.tie(), [](bool) {});
  };

  g.showLeaderboards = [&engine, &g](std::optional<std::string> board) {
    if (engine.platform() != engine::Platform::Android) {
      engine.services().showLeaderboards(board);
    } else if (g.isGameNetwork) {
      engine.services().showLeaderboards(std::nullopt);  // every board; the identifier is not used
    } else {
      offerSignIn(engine, g, "Leaderboard Unavailable");
    }
  };
  g.showAchievements = [&engine, &g] {
    if (engine.platform() != engine::Platform::Android || g.isGameNetwork)
      engine.services().showAchievements();
    else
      offerSignIn(engine, g, "Achievements Unavailable");
  };

  g.gameNetworkLoginCallback = [&engine, &g](const SignInResult& result) {
    if (engine.platform() == engine::Platform::Android) {
      if (!result.isError) {
        g.isGameNetwork = true;
        g.googleGamesIcon();  // does nothing while no menu has installed it
        firstSync(g);
      } else {
        engine.popups().alert(engine.tie(), "Connection Failed", "Could not connect to Google Play Games.", {"OK"});
      }
    } else if (result.data) {
      g.isGameNetwork = true;
      firstSync(g);
    }
  };
}

void beginSignIn(engine::Engine& engine, Globals& g) {
  if (engine.platform() == engine::Platform::Android) {
    engine.services().init(engine::ServiceKind::GooglePlayGames, engine.tie(),
                           [&engine, &g](const engine::ServicesResult&) { requestSignIn(engine, g); });
  } else {
    engine.services().init(engine::ServiceKind::GameCenter, engine.tie(), [&g](const engine::ServicesResult& r) {
      if (g.gameNetworkLoginCallback) g.gameNetworkLoginCallback(fromResult(r));
    });
  }
}

}  // namespace dolve
