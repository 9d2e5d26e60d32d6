// The online backend over a transport the test answers by hand: the device account, and the
// queue of scores and unlocks, which is sent in order, once, and only left when the server kept
// an entry or refused it for good. A server that does not answer, answers 5xx, or is not the
// game's server at all (a redirect, a web page) is offline: the entry is kept and sent again.

#include <gtest/gtest.h>

#include <sstream>

#include "engine/online_profile.h"

namespace {

using engine::online::Account;
using engine::online::HttpRequest;
using engine::online::HttpResponse;
using engine::online::OnlineProfile;
using engine::online::QueuedCall;

// Runs OnlineProfile against a server played by hand. Requests pile up in Wire::sent; a test reads
// the oldest with path() and body(), and answer() files a response and polls, so that the profile
// reacts and sends what comes next. MemoryStore over Kept plays the device's storage, keyed by
// server. Wire and Kept belong to the fixture and not to the profile, so start() can build a new
// run on the same state. A new run first asks which server answers, signs in if it has no account
// there, and then sends its queue. Time is a number that at() moves; nothing sleeps.
struct Wire {
  std::vector<std::pair<std::uint64_t, HttpRequest>> sent;  // not yet answered
  std::vector<std::pair<std::uint64_t, HttpResponse>> answers;
  std::uint64_t nextId = 1;
};

class FakeTransport : public engine::online::Transport {
 public:
  explicit FakeTransport(Wire& w) : w_(w) {}
  std::uint64_t post(HttpRequest r) override {
    // The request is filed under the id that the next line returns, so the profile can match an
    // answer to its call. Ids live in Wire and go on rising over restarts, so a new run is not
    // given an old run's id.
    w_.sent.emplace_back(w_.nextId, std::move(r));
    return w_.nextId++;
  }
  std::vector<std::pair<std::uint64_t, HttpResponse>> take() override {
    std::vector<std::pair<std::uint64_t, HttpResponse>> out;
    out.swap(w_.answers);
    return out;
  }
  std::size_t pending() const override { return w_.sent.size() + w_.answers.size(); }
  // Returns false at once: only the test itself writes answers, so waiting here could not bring
  // one.
  bool waitForAnswer(double) override { return false; }

 private:
  Wire& w_;
};

// Tickets good until 2100.
constexpr double future = 4'102'444'800'000;

std::vector<engine::Ticket> fullHand() {
  std::vector<engine::Ticket> out;
  for (int i = 0; i < OnlineProfile::ticketsInHand; ++i) out.push_back({"held" + std::to_string(i), i, future});
  return out;
}

// What the device keeps, per server: by its identity, or by its address before it answered.
struct Kept {
  std::map<std::string, Account> accounts;
  std::map<std::string, std::vector<QueuedCall>> queues;
  std::map<std::string, std::string> servers;  // which identity answered at each address
  long long nextSeq = 1;
  // A hand already full asks the server for none.
  std::vector<engine::Ticket> tickets = fullHand();
  // Before a server has named itself the key is its address, afterwards its identity: the address
  // given to start() becomes server0000000001 once identify() is answered. Account and queue
  // lookups go through this key.
  std::string keyOf(const std::string& url) const {
    auto it = servers.find(url);
    return it == servers.end() ? url : it->second;
  }
};

class MemoryStore : public engine::online::OnlineStore {
 public:
  MemoryStore(Kept& k, std::string url) : k_(k), url_(std::move(url)) {}
  bool usable() const override { return true; }
  std::string server() const override { return k_.keyOf(url_); }
  // Files the address under the identity that answered and returns how many entries stay behind
  // with another server. With two scores queued under server0000000001, an answer of
  // server0000000002 at the same address returns 2 and leaves that queue where it is; a first
  // binding or the same identity returns 0.
  int bindServer(const std::string& identity) override {
    std::string was = server();
    if (identity == was) return 0;
    // Counted before the address is rebound, since size() looks under whatever key the address has
    // now.
    int left = was == url_ ? 0 : size();
    if (was == url_) {
      // An account already held under this identity wins over the one filed by address; this keeps
      // the player when a known server answers at a new address.
      if (!k_.accounts.count(identity) && k_.accounts.count(url_)) k_.accounts[identity] = k_.accounts[url_];
      auto& q = k_.queues[identity];
      // Appended behind entries already waiting for that server, so those go out first. q stays
      // valid although queues[url_] may add a key, because std::map does not move its elements.
      for (auto& c : k_.queues[url_]) q.push_back(c);
      k_.queues.erase(url_);
    }
    k_.servers[url_] = identity;
    return left;
  }
  Account account() const override {
    auto it = k_.accounts.find(server());
    return it == k_.accounts.end() ? Account{} : it->second;
  }
  bool saveAccount(const Account& a) override {
    k_.accounts[server()] = a;
    return true;
  }
  bool add(const QueuedCall& c) override {
    auto& q = k_.queues[server()];
    q.push_back(c);
    // The number is set on the stored copy, from one counter for all servers, so an entry moved by
    // bindServer keeps a seq that no other has.
    q.back().seq = k_.nextSeq++;
    return true;
  }
  // Only looks at the oldest entry. It leaves the queue through drop(), so a call that gets no
  // answer finds it still here.
  std::optional<QueuedCall> head() const override {
    auto it = k_.queues.find(server());
    if (it == k_.queues.end() || it->second.empty()) return std::nullopt;
    return it->second.front();
  }
  void drop(long long seq) override {
    std::erase_if(k_.queues[server()], [seq](const QueuedCall& c) { return c.seq == seq; });
  }
  int size() const override {
    auto it = k_.queues.find(server());
    return it == k_.queues.end() ? 0 : static_cast<int>(it->second.size());
  }
  std::vector<engine::Ticket> tickets() const override { return k_.tickets; }
  bool addTicket(const engine::Ticket& t) override {
    k_.tickets.push_back(t);
    return true;
  }
  void dropTicket(const std::string& id) override {
    std::erase_if(k_.tickets, [&id](const engine::Ticket& t) { return t.id == id; });
  }

 private:
  Kept& k_;
  std::string url_;
};

class LocalProfile : public engine::ServicesBackend {
 public:
  bool available() const override { return true; }
  std::string playerName() const override { return "local"; }
  bool addScore(const std::string&, long long value, double) override {
    scores.push_back(value);
    return true;
  }
  bool unlock(const std::string& id, double t) override {
    unlocks.emplace(id, t);
    return true;
  }
  std::vector<engine::ScoreEntry> best(const std::string&, int) const override { return {}; }
  std::map<std::string, double> unlocked() const override { return unlocks; }
  std::map<std::string, double> unlocks;
  std::vector<long long> scores;
};

class OnlineProfileTest : public ::testing::Test {
 protected:
  OnlineProfileTest() { start(); }

  // A new run of the game on what the store kept (the wire and the store outlive it), given
  // the server's address.
  void start(const std::string& at = "http://127.0.0.1:9/parse") {
    url = at;
    // The old run is destroyed before its successor exists, so two profiles never work on the same
    // wire and store.
    online.reset();
    online = std::make_unique<OnlineProfile>(url, local, std::make_unique<FakeTransport>(wire),
                                             std::make_unique<MemoryStore>(kept, url), warnings);
  }

  // The account and the queue of the server at the address this run was given.
  Account& account() { return kept.accounts[kept.keyOf(url)]; }
  // Uses operator[] and the present key: at an address whose server has not answered yet this is
  // the address's own queue, empty unless something was queued since.
  std::vector<QueuedCall>& queue() { return kept.queues[kept.keyOf(url)]; }

  // The clock moves on and the backend takes what came in and sends what is due.
  void at(double ms) {
    now = ms;
    online->poll(now);
  }

  // A finished round's score, with the record the server plays again.
  void score(long long value) { online->addRecordedScore("B1", value, now, "record-of-" + std::to_string(value), ""); }

  // The oldest request not answered yet.
  std::string path(std::size_t i = 0) const {
    const std::string& url = wire.sent.at(i).second.url;
    // Cuts behind "/parse/", 7 characters long, so that the server's address drops out and tests
    // compare only the tail, such as functions/server. With nothing sent, at(i) throws and the
    // test fails.
    return url.substr(url.find("/parse/") + 7);
  }
  nlohmann::json body(std::size_t i = 0) const { return nlohmann::json::parse(wire.sent.at(i).second.body); }
  bool hasHeader(const std::string& h, std::size_t i = 0) const {
    for (const auto& x : wire.sent.at(i).second.headers)
      if (x == h) return true;
    return false;
  }

  // Answers the oldest request; the backend hears it at the next poll.
  void answer(long status, const std::string& text, const std::string& error = "") {
    ASSERT_FALSE(wire.sent.empty()) << "nothing was sent to answer";
    HttpResponse r;
    r.status = status, r.body = text, r.error = error;
    // The response carries the id of the oldest request, which then leaves sent; erasing it makes
    // the next request the one that path() and body() read.
    wire.answers.emplace_back(wire.sent.front().first, r);
    wire.sent.erase(wire.sent.begin());
    // The poll both delivers this answer and sends what follows it, so a test can check the next
    // request straight away. It also moves the clock on by 100 ms, which timing checks have to
    // count from.
    at(now + 100);
  }

  // Answers the first question to a server: which one it is.
  void identify(const std::string& identity = "server0000000001") {
    ASSERT_EQ(path(), "functions/server");
    answer(200, R"({"result":{"server":")" + identity + R"("}})");
  }

  // Signs up (first use) and answers the profile call that follows.
  void signedIn() {
    at(0);
    // The order is the profile's own: it asks which server answers, then signs up, then loads the
    // profile, and only then sends anything queued. Each answer's poll releases the next request.
    identify();
    ASSERT_EQ(path(), "users");
    answer(201, R"({"objectId":"u1","sessionToken":"r:one","displayName":"Player1234"})");
    ASSERT_EQ(path(), "functions/profile");
    answer(200, R"({"result":{"name":"Player1234","unlocked":{}}})");
  }

  Wire wire;
  Kept kept;
  std::string url;
  LocalProfile local;
  std::ostringstream warnings;
  std::unique_ptr<OnlineProfile> online;
  double now = 0;
};

TEST_F(OnlineProfileTest, TheDeviceAccountIsMadeOnFirstUseAndSignedInAgainWithTheSameSecret) {
  signedIn();
  std::string device = account().device;
  EXPECT_EQ(device.size(), 32u);
  EXPECT_EQ(account().session, "r:one");
  EXPECT_EQ(online->playerName(), "Player1234");
  // The session has ended on the server: the next call's refusal signs the same account in.
  score(10);
  at(200);
  ASSERT_EQ(path(), "functions/submitScore");
  EXPECT_TRUE(hasHeader("X-Parse-Session-Token: r:one"));
  // Parse's code 209 refuses the session and not the score, so the entry stays queued and the
  // profile goes back to users.
  answer(400, R"({"code":209,"error":"Invalid session token"})");
  EXPECT_EQ(queue().size(), 1u) << "the score waits for the new session";
  ASSERT_EQ(path(), "users");
  EXPECT_EQ(body()["authData"]["anonymous"]["id"], device);
  answer(200, R"({"objectId":"u1","sessionToken":"r:two","displayName":"Player1234"})");
  answer(200, R"({"result":{"name":"Player1234","unlocked":{}}})");
  ASSERT_EQ(path(), "functions/submitScore");
  EXPECT_TRUE(hasHeader("X-Parse-Session-Token: r:two"));
}

TEST_F(OnlineProfileTest, TheQueueIsSentInOrderOneAtATimeAndLeftOnlyWhenKept) {
  // Queued before the first poll, when there is no account and no known server; the entries wait
  // under the address and move with bindServer once identify() is answered.
  score(10);
  online->unlock("A1", 0);
  score(30);
  signedIn();
  std::vector<std::string> keys;
  for (const auto& [fn, field, value] :
       {std::tuple{"submitScore", "value", nlohmann::json(10)}, std::tuple{"unlock", "id", nlohmann::json("A1")},
        std::tuple{"submitScore", "value", nlohmann::json(30)}}) {
    ASSERT_EQ(wire.sent.size(), 1u) << "one call at a time";
    EXPECT_EQ(path(), std::string("functions/") + fn);
    EXPECT_EQ(body()[field], value);
    if (body().contains("board")) EXPECT_EQ(body()["record"], "record-of-" + value.dump()) << "with its round";
    keys.push_back(body().value("key", ""));
    answer(200, R"({"result":{"duplicate":false}})");
  }
  EXPECT_TRUE(queue().empty());
  EXPECT_TRUE(wire.sent.empty());
  EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), 3u) << "a key per submission";
  EXPECT_EQ(online->unlocked().count("A1"), 1u);
}

TEST_F(OnlineProfileTest, NoServerKeepsTheEntryAndSendsItAgainWithTheSameKey) {
  struct Case {
    const char* name;
    long status;
    const char* body;
    const char* error;
  };
  // Status 0 stands for no HTTP answer at all. The others did answer, but not in the JSON form of
  // the game's server: a refusal needs code and error, and an object with only a message has
  // neither.
  const Case cases[] = {
      {"no answer in 5 s", 0, "", "Timeout was reached"},
      {"connection refused", 0, "", "Couldn't connect to server"},
      {"a server error", 502, "<html>Bad Gateway</html>", ""},
      {"a redirect (not followed)", 302, "", ""},
      {"a web page, not the game's server", 404, "<html>Not Found</html>", ""},
      {"another service's refusal", 404, R"({"message":"Not Found"})", ""},
      {"a proxy's page with a 200", 200, "<html>Sign in to the network</html>", ""},
  };
  signedIn();
  for (const Case& c : cases) {
    score(7);
    at(now + 100);
    ASSERT_EQ(path(), "functions/submitScore") << c.name;
    std::string key = body().value("key", "");
    answer(c.status, c.body, c.error);
    EXPECT_TRUE(online->offline()) << c.name;
    EXPECT_EQ(queue().size(), 1u) << c.name << ": the score is kept";
    EXPECT_TRUE(wire.sent.empty()) << c.name << ": nothing is sent before the retry";
    // answer() left the clock at the moment the failure was heard. This poll comes 200 ms before
    // the retry is due, and the next one, 200 ms later, exactly on it.
    at(now + OnlineProfile::retryMs - 200);
    EXPECT_TRUE(wire.sent.empty()) << c.name;
    at(now + 200);
    // Whatever answers now is asked first which server it is.
    identify();
    ASSERT_EQ(wire.sent.size(), 1u) << c.name << ": tried again";
    EXPECT_EQ(body().value("key", ""), key) << c.name << ": with the same key";
    // A duplicate means that the server had counted this key already. The entry leaves the queue
    // just the same, so a score whose first answer got lost is neither counted twice nor sent
    // forever.
    answer(200, R"({"result":{"duplicate":true}})");
    EXPECT_FALSE(online->offline()) << c.name;
    EXPECT_TRUE(queue().empty()) << c.name;
  }
  EXPECT_EQ(warnings.str(), "");
}

TEST_F(OnlineProfileTest, ARefusedEntryIsDroppedAndARateLimitedOneWaits) {
  signedIn();
  score(99999);
  score(5);
  at(now + 100);
  // Code 141 is a verdict on this entry: it is dropped with a warning, and the same poll sends the
  // next one, so the request answered below with code 100 is already the score of 5.
  answer(400, R"({"code":141,"error":"a moves score lies between 0 and 2025"})");
  EXPECT_NE(warnings.str().find("a moves score lies between 0 and 2025"), std::string::npos);
  EXPECT_FALSE(online->offline());
  ASSERT_EQ(queue().size(), 1u) << "refused for good: sending it again cannot help";
  EXPECT_EQ(queue().front().value, 5);
  ASSERT_EQ(path(), "functions/submitScore");
  answer(400, R"({"code":100,"error":"Too many requests."})");
  EXPECT_EQ(queue().size(), 1u);
  at(now + OnlineProfile::rateLimitedMs - 200);
  EXPECT_TRUE(wire.sent.empty()) << "a rate-limited call waits a minute";
  at(now + 200);
  ASSERT_EQ(path(), "functions/submitScore");
  EXPECT_EQ(body()["value"], 5);
}

TEST_F(OnlineProfileTest, AScoreWithoutARecordIsKeptLocallyAndNeverSent) {
  signedIn();
  // A round resumed from another run: the server could not play it again.
  EXPECT_TRUE(online->addRecordedScore("B1", 40, now, "", ""));
  // addScore has no argument for a record, so it ends like the empty record above: true, because
  // the local profile kept the score, and nothing queued.
  EXPECT_TRUE(online->addScore("B1", 41, now));
  at(now + 100);
  EXPECT_EQ(local.scores, (std::vector<long long>{40, 41}));
  EXPECT_TRUE(queue().empty());
  EXPECT_TRUE(wire.sent.empty());
}

TEST_F(OnlineProfileTest, TicketsAreKeptInHandAndEachGoesToOneRoundOnly) {
  kept.tickets = {{"old", 7, 1000}};  // expired in 1970
  signedIn();
  ASSERT_EQ(path(), "functions/tickets") << "a hand short of tickets asks for more";
  // An expired ticket still counts as held when the server is told, though no round will get it.
  EXPECT_EQ(body()["holding"], nlohmann::json::array({"old"}));
  answer(200, R"({"result":{"tickets":[
      {"id":"t1","seed":11,"expiresAtMs":4102444800000},
      {"id":"t2","seed":4294967295,"expiresAtMs":4102444800000},
      {"id":"../t3","seed":13,"expiresAtMs":4102444800000},
      {"id":"t4","seed":-1,"expiresAtMs":4102444800000},
      {"id":"t5","seed":"15","expiresAtMs":4102444800000}]}})");
  // The old ticket plus t1 and t2. The id of t3 has path characters, the seed of t4 is negative
  // and that of t5 is a string; 4294967295 is the largest 32-bit seed and is kept.
  EXPECT_EQ(kept.tickets.size(), 3u) << "what is no ticket is not kept";
  EXPECT_TRUE(wire.sent.empty()) << "asked once, not again at once";

  // The expired one is passed over; each round gets its own, first come first.
  std::vector<std::string> taken;
  while (auto t = online->takeTicket()) taken.push_back(t->id + ":" + std::to_string(t->seed));
  EXPECT_EQ(taken, (std::vector<std::string>{"t1:11", "t2:4294967295"}));
  // The loop has also cleared out the expired ticket, which it never returned.
  EXPECT_TRUE(kept.tickets.empty());

  at(now + OnlineProfile::ticketsRetryMs - 300);
  EXPECT_TRUE(wire.sent.empty());
  at(now + 300);
  ASSERT_EQ(path(), "functions/tickets") << "an empty hand asks again a minute later";
  EXPECT_EQ(body()["holding"], nlohmann::json::array());
  // The device moves to another account meanwhile: the old account's tickets are not its own.
  online->redeemTransferCode("ABCDEFGH", [](bool, const std::string&) {});
  at(now + 100);
  // answer() would take the oldest request, the tickets call sent before the transfer. Here the
  // transfer at the back is answered first, so that the old account's tickets arrive when the
  // account has already changed.
  wire.answers.emplace_back(wire.sent.back().first,
                            HttpResponse{200, R"({"result":{"sessionToken":"r:other","name":"P2"}})", ""});
  wire.sent.pop_back();
  at(now + 100);
  answer(200, R"({"result":{"tickets":[{"id":"t6","seed":16,"expiresAtMs":4102444800000}]}})");
  EXPECT_TRUE(kept.tickets.empty());
  EXPECT_EQ(warnings.str(), "");
}

TEST_F(OnlineProfileTest, TheDaysBoardIsAskedForWhenWantedAndPlacedOnceItsRoundIsSent) {
  signedIn();
  EXPECT_TRUE(wire.sent.empty()) << "not asked for before a screen wants it";
  online->refreshDay();
  at(now + 100);
  ASSERT_EQ(path(), "functions/daily");
  answer(0, "", "Couldn't connect to server");
  EXPECT_EQ(online->dayBoard(), nullptr);
  // The wish made by refreshDay outlives the failure, so no second call is needed. After being
  // offline, the profile asks the server who it is before anything else.
  at(now + OnlineProfile::retryMs);
  identify();
  ASSERT_EQ(path(), "functions/daily") << "asked again once the server is back";

  // What is no day's board is not kept.
  const char* const malformed[] = {
      R"({"result":{"board":"CgkDolveDaily001","day":"d2027-01-03","id":"../x","seed":7,"endsAtMs":4102444800000}})",
      R"({"result":{"board":"CgkDolveDaily001","day":"d2027-01-03","id":"day1","seed":-1,"endsAtMs":4102444800000}})",
      R"({"result":{"board":"CgkDolveDaily001","day":"tomorrow","id":"day1","seed":7,"endsAtMs":4102444800000}})",
      R"({"result":{"day":"d2027-01-03","id":"day1","seed":7,"endsAtMs":4102444800000}})",
  };
  // Each text spoils one field: the id, the seed, the day, and in the last the board is left out.
  // A rejected answer counts as none, so refreshDay may ask again at once, and the last pass
  // leaves the request that the good answer below takes.
  for (const char* text : malformed) {
    answer(200, text);
    EXPECT_EQ(online->dayBoard(), nullptr) << text;
    online->refreshDay();
    at(now + 100);
    ASSERT_EQ(path(), "functions/daily");
  }
  answer(200, R"({"result":{"board":"CgkDolveDaily001","day":"d2027-01-03","id":"day0000001","seed":4294967295,
      "expiresAtMs":4102444800000,"endsAtMs":4102444800000,"played":false,"place":0,"players":4,"streak":1}})");
  const engine::DayBoard* day = online->dayBoard();
  ASSERT_NE(day, nullptr);
  EXPECT_EQ(day->ticket, (engine::Ticket{"day0000001", 4294967295, 4102444800000}));
  EXPECT_EQ(day->day, "d2027-01-03");
  EXPECT_FALSE(day->played);
  EXPECT_EQ(day->players, 4);
  online->refreshDay();
  at(now + 100);
  EXPECT_TRUE(wire.sent.empty()) << "heard lately and still today's: not asked again yet";

  // Its round is played as soon as it is sent, and placed by the server's answer to it.
  online->addRecordedScore("CgkDolveDaily001", 80, now, "record-of-the-day", "");
  // Set from the local submission before the server has heard of it; place 0 means not placed yet.
  EXPECT_TRUE(online->dayBoard()->played);
  EXPECT_EQ(online->dayBoard()->place, 0);
  at(now + 100);
  ASSERT_EQ(path(), "functions/submitScore");
  EXPECT_EQ(body()["board"], "CgkDolveDaily001");
  answer(200, R"({"result":{"accepted":true,"duplicate":false,"day":"d2027-01-03","place":3,"players":5,"streak":2}})");
  EXPECT_EQ(online->dayBoard()->place, 3);
  EXPECT_EQ(online->dayBoard()->players, 5);
  EXPECT_EQ(online->dayBoard()->streak, 2);
  // A round of another day, sent late, says nothing of today's place.
  online->addRecordedScore("CgkDolveDaily001", 50, now, "record-of-yesterday", "");
  at(now + 100);
  // The answer's day decides: d2027-01-02 is not the d2027-01-03 of the board held, so place 1 and
  // 9 players are ignored.
  answer(200, R"({"result":{"accepted":true,"duplicate":false,"day":"d2027-01-02","place":1,"players":9,"streak":2}})");
  EXPECT_EQ(online->dayBoard()->place, 3);
  EXPECT_EQ(online->dayBoard()->players, 5);

  // A minute on it is asked again; the server's word that it is unplayed (its answer overtaken
  // by the round's) does not undo the round.
  at(now + OnlineProfile::dayRetryMs);
  online->refreshDay();
  at(now + 100);
  ASSERT_EQ(path(), "functions/daily");
  // This answer leaves out the place and says unplayed, yet played and the earlier place 3 stay
  // for the same day.
  answer(200, R"({"result":{"board":"CgkDolveDaily001","day":"d2027-01-03","id":"day0000001","seed":4294967295,
      "endsAtMs":4102444800000,"played":false}})");
  EXPECT_TRUE(online->dayBoard()->played);
  EXPECT_EQ(online->dayBoard()->place, 3);
  EXPECT_EQ(warnings.str(), "");
}

long lines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

TEST_F(OnlineProfileTest, TheSameServerAtANewAddressKeepsThePlayerAndSendsTheirQueue) {
  signedIn();
  std::string device = account().device;
  score(25);
  at(now + 100);
  ASSERT_EQ(path(), "functions/submitScore");
  std::string key = body().value("key", "");
  answer(0, "", "Couldn't connect to server");
  ASSERT_EQ(queue().size(), 1u);
  // The server starts again on another port; so does the game.
  start("http://127.0.0.1:10/parse");
  EXPECT_EQ(online->playerName(), "Player") << "not known before the server says who it is";
  at(now + 100);
  // Kept already has an account under this identity, so binding the new address brings back
  // player, session and queue, and the waiting score goes out without a users call.
  identify();
  EXPECT_EQ(online->playerName(), "Player1234");
  ASSERT_EQ(path(), "functions/submitScore") << "no new account";
  EXPECT_TRUE(hasHeader("X-Parse-Session-Token: r:one"));
  EXPECT_EQ(body().value("key", ""), key) << "the same submission, counted once";
  answer(200, R"({"result":{"duplicate":false}})");
  EXPECT_TRUE(queue().empty());
  EXPECT_EQ(account().device, device);
  EXPECT_EQ(warnings.str(), "");
}

TEST_F(OnlineProfileTest, AnotherServerAtTheAddressGetsItsOwnAccountAndTheOldQueueStaysUnsent) {
  signedIn();
  std::string device = account().device;
  score(25);
  score(26);
  at(now + 100);
  answer(0, "", "Couldn't connect to server");
  // Another server (its data made afresh) answers where the first one did.
  at(now + OnlineProfile::retryMs);
  // The new identity has no account, so the profile signs up afresh, while bindServer reports the
  // two scores left under the old one: the 2 in the warning.
  identify("server0000000002");
  EXPECT_EQ(lines(warnings.str()), 1) << warnings.str();
  EXPECT_NE(warnings.str().find("2 scores or unlocks wait"), std::string::npos) << warnings.str();
  ASSERT_EQ(path(), "users") << "a new account on the new server";
  EXPECT_NE(body()["authData"]["anonymous"]["id"], device);
  answer(201, R"({"objectId":"u2","sessionToken":"r:new","displayName":"Player0002"})");
  answer(200, R"({"result":{"name":"Player0002","unlocked":{}}})");
  EXPECT_TRUE(wire.sent.empty()) << "the first server's queue is never sent to another";
  EXPECT_EQ(kept.queues["server0000000001"].size(), 2u) << "it waits for its own server";
  EXPECT_EQ(online->playerName(), "Player0002");
  // The next run says nothing more of it.
  start();
  at(now + 100);
  // The address is already bound to this identity, so bindServer returns 0 and nothing is added to
  // warnings, which lasts over restarts.
  identify("server0000000002");
  EXPECT_EQ(lines(warnings.str()), 1) << warnings.str();
}

TEST_F(OnlineProfileTest, AStandingAskedForIsAskedAgainWhenTheServerIsBackOrSaysWhyNot) {
  signedIn();
  online->refresh("B1", engine::BoardScope::AllTime);
  ASSERT_EQ(path(), "functions/leaderboard");
  answer(0, "", "Timeout was reached");
  EXPECT_TRUE(online->offline());
  EXPECT_EQ(online->standing("B1", engine::BoardScope::AllTime), nullptr);
  EXPECT_TRUE(online->busy()) << "still wanted";
  at(now + OnlineProfile::retryMs);
  identify();
  ASSERT_EQ(path(), "functions/leaderboard") << "asked again, unasked by the view";
  answer(200, R"({"result":{"top":[{"rank":1,"name":"Ada","value":40,"timeMs":0,"me":true}],"players":1}})");
  const engine::Standing* s = online->standing("B1", engine::BoardScope::AllTime);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->top.size(), 1u);
  EXPECT_EQ(s->top[0].player, "Ada");
  EXPECT_FALSE(online->busy());

  online->refresh("B1", engine::BoardScope::ThisWeek);
  answer(400, R"({"code":100,"error":"too many calls: try again in a minute"})");
  s = online->standing("B1", engine::BoardScope::ThisWeek);
  // A null pointer means not heard yet; a refusal gives a standing whose note carries the server's
  // text, so that a view can stop waiting.
  ASSERT_NE(s, nullptr) << "a refusal is an answer";
  EXPECT_EQ(s->note, "too many calls: try again in a minute");
  // A board heard before stays when a later request is refused.
  online->refresh("B1", engine::BoardScope::AllTime);
  answer(400, R"({"code":100,"error":"too many calls: try again in a minute"})");
  // The refusal neither replaces the rows heard before nor puts its note on them.
  EXPECT_EQ(online->standing("B1", engine::BoardScope::AllTime)->note, "");
  EXPECT_EQ(online->standing("B1", engine::BoardScope::AllTime)->top.size(), 1u);
}

TEST_F(OnlineProfileTest, ARowsRoundIsFetchedByTheIdItsBoardGaveIt) {
  signedIn();
  online->refresh("B1", engine::BoardScope::AllTime);
  // An id that is no id of the server's (it could carry anything into the next call) is dropped.
  answer(200, R"({"result":{"top":[{"rank":1,"name":"Ada","value":40,"timeMs":0,"round":"Ab3dE5gH9k"},)"
              R"({"rank":2,"name":"Bo","value":30,"timeMs":0,"round":"../x?y"},{"rank":3,"name":"Cy","value":20}],"players":3}})");
  const engine::Standing* s = online->standing("B1", engine::BoardScope::AllTime);
  ASSERT_NE(s, nullptr);
  // The rows themselves stay; only a round id that is malformed or absent becomes empty.
  ASSERT_EQ(s->top.size(), 3u);
  EXPECT_EQ(s->top[0].round, "Ab3dE5gH9k");
  EXPECT_EQ(s->top[1].round, "");
  EXPECT_EQ(s->top[2].round, "");
  struct Case {
    const char* name;
    long status;
    std::string answer, error;
    bool ok;
    std::string text;
  };
  // The case without a server has to stand last: it leaves the profile offline, which the check
  // after the loop relies on. The text handed over is the record, the server's own refusal, or a
  // fixed word when there is neither.
  const Case cases[] = {
      {"kept", 200, R"({"result":{"record":"RECORDTEXT","board":"B1","value":40}})", "", true, "RECORDTEXT"},
      {"refused", 400, R"({"code":142,"error":"no leaderboard shows that round"})", "", false,
       "no leaderboard shows that round"},
      {"an answer without a record", 200, R"({"result":{"record":7}})", "", false, "REFUSED"},
      {"no server", 0, "", "Timeout was reached", false, "OFFLINE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<std::pair<bool, std::string>> heard;
    online->fetchRound("Ab3dE5gH9k", [&](bool ok, const std::string& text) { heard = {ok, text}; });
    ASSERT_EQ(path(), "functions/round");
    EXPECT_EQ(body(), nlohmann::json({{"id", "Ab3dE5gH9k"}}));
    answer(c.status, c.answer, c.error);
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->first, c.ok);
    EXPECT_EQ(heard->second, c.text);
  }
  // Offline now: the answer comes at once, and nothing is sent.
  std::optional<std::pair<bool, std::string>> heard;
  std::size_t sent = wire.sent.size();
  online->fetchRound("Ab3dE5gH9k", [&](bool ok, const std::string& text) { heard = {ok, text}; });
  // No poll has run since the call, so fetchRound itself must have called back.
  ASSERT_TRUE(heard);
  EXPECT_EQ(*heard, (std::pair<bool, std::string>{false, "OFFLINE"}));
  EXPECT_EQ(wire.sent.size(), sent);
}

TEST(ServerUrl, PlainHttpGoesOnlyToThisComputerSinceTheAccountsSecretGoesWithEveryCall) {
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://dolve.example/parse", true},
      {"https://203.0.113.9:1337/parse", true},
      {"http://127.0.0.1:1337/parse", true},
      {"http://localhost:1337/parse", true},
      {"http://[::1]:1337/parse", true},
      {"http://127.0.0.1", true},
      {"http://dolve.example/parse", false},
      {"http://203.0.113.9:1337/parse", false},
      {"http://127.0.0.1.dolve.example/parse", false},
      {"http://localhost@dolve.example/parse", false},
      {"http://dolve.example/127.0.0.1", false},
      {"ftp://127.0.0.1/parse", false},
      {"https://", false},
      {"https://dolve.example/a b", false},
  };
  for (const Case& c : cases) EXPECT_EQ(engine::online::serverUrlAllowed(c.url), c.allowed) << c.url;
}

}  // namespace
