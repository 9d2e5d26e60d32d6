/*
 * Connects the game to the engine's client for leaderboards, achievements and sign-in.
 * installServices hands the engine its catalogue and puts an EngineServices object into Globals;
 * beginSignIn then starts the platform's service, and the answer comes back later through
 * gameNetworkLoginCallback. Android needs a separate sign-in request after init, while on other
 * platforms init's own answer serves as the sign-in's. Answers look the object up in Globals when
 * they arrive and are dropped if there is none, so installServices has to come first.
 */
#include "app/services.h"

#include "app/achievements.h"

namespace dolve {

namespace {

engine::ServicesCatalogue catalogue(const Globals& g) {
  engine::ServicesCatalogue c;
  // The leaderboards in menu order.
  for (const ModeRules& m : g.modes)
    c.leaderboards.push_back({m.leaderboard.id, m.leaderboard.title, m.leaderboard.unit});
  for (const Achievement& a : achievements())
    c.achievements.push_back(
        {std::string(a.serviceID), std::string(a.name), std::string(a.description), std::string(a.picture)});
  c.titleFont = g.theme.titleFontFace;
  c.bodyFont = g.theme.copyFontFace;
  c.numberFont = g.theme.endScoreFont;
  c.bar = g.theme.titleBarColor;
  c.dimText = g.theme.copyFontColor;
  c.mark = g.theme.newHighFontColor;
  return c;
}

// Only the error flag and the data are carried over, which is all that gameNetworkLoginCallback
// looks at.
SignInResult fromResult(const engine::ServicesResult& r) { return {.isError = r.isError, .data = r.data}; }

// The game's services on the engine's client. The signed-in state has two writers only: a
// sign-in's answer and signOut.
class EngineServices final : public Services {
 public:
  // Keeps references to both, so the engine and the globals have to outlive this object.
  EngineServices(engine::Engine& engine, Globals& g) : engine_(engine), g_(g) {}

  bool isGameNetwork() const override { return signedIn_; }
  bool gameNetworkInitSync() const override { return synced_; }

  void submitHighscore(const std::string& board, int score, const std::string& record,
                       const std::string& round) override {
    // Sent whether or not the player is signed in here, and the answer is ignored.
    engine_.services().submitScore(board, score, record, round, engine_.tie(), [](bool) {});
  }
  std::optional<engine::Ticket> takeTicket() override { return engine_.services().takeTicket(); }
  void submitAchievement(const std::string& id) override {
    engine_.services().unlock(id, 100, false, engine_.tie(), [](bool) {});
  }

  void showLeaderboards(std::optional<std::string> board) override {
    // Away from Android the request goes straight on, with the board asked for and no look at
    // signedIn_.
    if (engine_.platform() != engine::Platform::Android) {
      engine_.services().showLeaderboards(board);
    } else if (signedIn_) {
      engine_.services().showLeaderboards(std::nullopt);  // every board; the identifier is not used
    } else {
      offerSignIn("Leaderboard Unavailable");
    }
  }
  void showAchievements() override {
    if (engine_.platform() != engine::Platform::Android || signedIn_)
      engine_.services().showAchievements();
    else
      offerSignIn("Achievements Unavailable");
  }

  // Success is judged differently: on Android by the absence of an error, elsewhere by data being
  // set. A failure elsewhere changes nothing and shows no alert.
  void gameNetworkLoginCallback(const SignInResult& result) override {
    if (engine_.platform() == engine::Platform::Android) {
      if (!result.isError) {
        signedIn_ = true;
        g_.googleGamesIcon();  // does nothing while no menu has installed it
        firstSync();
      } else {
        engine_.popups().alert(engine_.tie(), "Connection Failed", "Could not connect to Google Play Games.", {"OK"});
      }
    } else if (result.data) {
      signedIn_ = true;
      firstSync();
    }
  }

  void signOut() override {
    engine_.services().signOut();
    // synced_ stays true, so signing in again does not send the achievements a second time.
    signedIn_ = false;
  }

 private:
  // Sends every earned achievement, in table order, once per launch.
  void firstSync() {
    if (synced_) return;
    // Each table entry names its field in the records through a member pointer; those whose field
    // is set are sent.
    for (const Achievement& a : achievements())
      if (g_.records.*a.record) submitAchievement(std::string(a.serviceID));
    synced_ = true;
  }

  // The alert of a view asked for while signed out on Android; "Sign In" tries again.
  void offerSignIn(const std::string& title) {
    // The button's handler captures the engine and the globals, not this object, so it does not
    // depend on the object still being there when the player answers.
    engine_.popups().alert(engine_.tie(), title, "Player not signed into Google Play Games.", {"Sign In", "Cancel"},
                           [&engine = engine_, &g = g_](int button) {
                             if (button == 1) requestSignIn(engine, g);
                           });
  }

  engine::Engine& engine_;
  Globals& g_;
  bool signedIn_ = false;
  bool synced_ = false;
};

}  // namespace

void requestSignIn(engine::Engine& engine, Globals& g) {
  engine.services().signIn(engine.tie(), [&g](const engine::ServicesResult& r) {
    if (g.services) g.services->gameNetworkLoginCallback(fromResult(r));
  });
}

void installServices(engine::Engine& engine, Globals& g) {
  engine.services().setCatalogue(catalogue(g));
  // A new object starts signed out and not yet synced; one installed before is destroyed here.
  g.services = std::make_unique<EngineServices>(engine, g);
}

void beginSignIn(engine::Engine& engine, Globals& g) {
  if (engine.platform() == engine::Platform::Android) {
    engine.services().init(engine::ServiceKind::GooglePlayGames, engine.tie(),
                           [&engine, &g](const engine::ServicesResult&) { requestSignIn(engine, g); });
  } else {
    engine.services().init(engine::ServiceKind::GameCenter, engine.tie(), [&g](const engine::ServicesResult& r) {
      if (g.services) g.services->gameNetworkLoginCallback(fromResult(r));
    });
  }
}

}  // namespace dolve
