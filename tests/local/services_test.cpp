/*
 * Runs the engine's game services on a simulated clock, with a SQLite profile as the backend that
 * keeps scores and unlocks. Requests go through services(), and their answers come only once
 * engine.advance() has moved the clock on by 100 ms, so a test asks, advances and then looks. A
 * request also carries a tie to a Lifetime, and its answer is dropped if that owner has gone.
 * Results are checked from three sides: the callbacks, the rows in the profile, and the event log
 * as ops() returns it.
 */
#include "engine/services.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "engine/local/sqlite_profile.h"
#include "tests/engine/engine_fixture.h"

namespace {

using engine::ServiceKind;
using engine::ServicesResult;
using nlohmann::json;

class ServicesTest : public engine_tests::EngineTest {
 protected:
  ServicesTest() {
    std::filesystem::create_directories(dir.file("data"));
    profile = std::make_unique<engine::SqliteProfile>(dir.file("data"), "ada", warnings);
    // The services get a plain pointer while the fixture's unique_ptr keeps ownership, so
    // replacing profile in a test means calling setBackend again.
    services().setBackend(profile.get());
  }
  engine::GameServices& services() { return engine.services(); }
  std::vector<json> ops() {
    std::vector<json> out;
    // Each event is copied, so erasing "type" leaves the log alone. That field is the same on all
    // of them after the filter and would only clutter the expected lists.
    for (json e : engine.events().ofType("services")) {
      e.erase("type");
      out.push_back(e);
    }
    return out;
  }
  void signIn() {
    services().signIn(engine.tie(), {});
    // Exactly the answer delay: the player is signed in on return, and the clock stands 100 ms
    // later, which shows in recorded times.
    engine.advance(100);
  }

  // Declared before profile, which writes to it: members are destroyed in reverse order, so the
  // stream outlives the profile.
  std::ostringstream warnings;
  std::unique_ptr<engine::SqliteProfile> profile;
  engine::Lifetime caller;
};

TEST_F(ServicesTest, InitAndSignInAnswerAHundredMsLater) {
  struct Case {
    const char* name;
    bool online;
    std::function<void(engine::GameServices&, engine::Tie, std::function<void(const ServicesResult&)>)> ask;
    // In the order isError, data. Google Play Games init online gives {false, false}, no error but
    // nobody signed in, while Game Center init signs the player in by itself.
    ServicesResult expected;
    bool signedIn;
  };
  const Case cases[] = {
      {"gpg init",
       true,
       [](auto& s, auto t, auto d) { s.init(ServiceKind::GooglePlayGames, t, d); },
       {false, false},
       false},
      {"gpg init offline",
       false,
       [](auto& s, auto t, auto d) { s.init(ServiceKind::GooglePlayGames, t, d); },
       {true, false},
       false},
      {"game center init",
       true,
       [](auto& s, auto t, auto d) { s.init(ServiceKind::GameCenter, t, d); },
       {false, true},
       true},
      {"game center init offline",
       false,
       [](auto& s, auto t, auto d) { s.init(ServiceKind::GameCenter, t, d); },
       {true, false},
       false},
      {"sign-in", true, [](auto& s, auto t, auto d) { s.signIn(t, d); }, {false, true}, true},
      {"sign-in offline", false, [](auto& s, auto t, auto d) { s.signIn(t, d); }, {true, false}, false},
  };
  for (const Case& c : cases) {
    // The rows share one engine, so a sign-in left by the row before would otherwise satisfy the
    // signedIn() check.
    services().signOut();
    services().setOnline(c.online);
    std::optional<ServicesResult> got;
    double asked = engine.now(), answered = -1;
    c.ask(services(), caller.tie(), [&](const ServicesResult& r) { got = r, answered = engine.now(); });
    EXPECT_FALSE(got) << c.name << ": answered inside the call";
    // 99 ms and then 1 ms pin the delay from both sides: an answer at 99 fails here, one at 101
    // fails below.
    engine.advance(99);
    EXPECT_FALSE(got) << c.name;
    engine.advance(1);
    ASSERT_TRUE(got) << c.name;
    EXPECT_EQ(answered - asked, 100) << c.name;
    EXPECT_EQ(got->isError, c.expected.isError) << c.name;
    EXPECT_EQ(got->data, c.expected.data) << c.name;
    EXPECT_EQ(services().signedIn(), c.signedIn) << c.name;
  }
}

TEST_F(ServicesTest, AnAnswerWhoseOwnerIsGoneIsDropped) {
  bool heard = false;
  {
    engine::Lifetime shortLived;
    services().signIn(shortLived.tie(), [&](const ServicesResult&) { heard = true; });
    services().submitScore("B1", 5, shortLived.tie(), [&](bool) { heard = true; });
  }
  // Five times the usual delay, so a late answer would be heard too.
  engine.advance(500);
  EXPECT_FALSE(heard);
}

TEST_F(ServicesTest, ScoresAndUnlocksAreKeptOnlyWhileSignedInAndOnline) {
  std::vector<bool> results;
  auto note = [&](bool ok) { results.push_back(ok); };
  services().submitScore("B1", 10, caller.tie(), note);  // not signed in yet
  services().unlock("A1", 100, false, caller.tie(), note);
  engine.advance(100);
  signIn();
  services().submitScore("B1", 20, caller.tie(), note);
  services().unlock("A2", 100, false, caller.tie(), note);
  // The answers for 20 and A2 are still due at this point, yet both are expected true: going
  // offline afterwards does not undo what was accepted at the call.
  services().setOnline(false);
  services().submitScore("B1", 30, caller.tie(), note);  // offline: dropped
  services().unlock("A3", 100, false, caller.tie(), note);
  engine.advance(100);
  services().setOnline(true);
  services().signOut();
  services().submitScore("B1", 40, caller.tie(), note);  // signed out again
  engine.advance(100);
  EXPECT_EQ(results, (std::vector<bool>{false, false, true, true, false, false, false}));
  auto best = profile->best("B1", 10);
  ASSERT_EQ(best.size(), 1u);
  EXPECT_EQ(best[0].value, 20);
  // The 200 matches the clock when A2 was unlocked: 100 ms from the first advance and 100 from
  // signIn().
  EXPECT_EQ(profile->unlocked(), (std::map<std::string, double>{{"A2", 200}}));
}

TEST_F(ServicesTest, EveryOperationIsRecordedWithItsTime) {
  services().init(ServiceKind::GooglePlayGames, caller.tie(), {});
  engine.advance(100);
  signIn();
  services().submitScore("B1", 7, caller.tie());
  services().unlock("A1", 100, false, caller.tie());
  services().signOut();
  engine.advance(100);
  // Only signIn logs a separate result, at 200, when its answer falls due. The three calls after
  // it share that time because the clock does not move between them.
  const std::vector<json> expected = {
      {{"t", 0}, {"op", "init"}, {"service", "gpg"}},
      {{"t", 100}, {"op", "signIn"}},
      {{"t", 200}, {"op", "signInResult"}, {"ok", true}},
      {{"t", 200}, {"op", "submitScore"}, {"board", "B1"}, {"value", 7}},
      {{"t", 200}, {"op", "unlock"}, {"id", "A1"}},
      {{"t", 200}, {"op", "signOut"}},
  };
  EXPECT_EQ(ops(), expected);
}

TEST_F(ServicesTest, WithoutAUsableProfileEverySignInFails) {
  services().setBackend(nullptr);
  std::optional<ServicesResult> got;
  // Game Center is the kind whose init signs in when a backend is there, so the false here comes
  // from its absence.
  services().init(ServiceKind::GameCenter, caller.tie(), [&](const ServicesResult& r) { got = r; });
  engine.advance(100);
  ASSERT_TRUE(got);
  EXPECT_FALSE(got->data);
  EXPECT_FALSE(services().signedIn());
}

}  // namespace
