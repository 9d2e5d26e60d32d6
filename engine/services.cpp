/*
 * Carries the game's requests for sign-in, scores, unlocks and account changes to the backend and
 * brings the answers back on the engine's clock. Requests are written to the event log, and the
 * ones with a handler get their answer through a timer tied to the caller, which also checks that
 * the client still lives. Over a shared backend a second, repeating timer polls for what the
 * server sent, redraws the open view and tells the watchers. Scores and unlocks count only after a
 * successful sign-in, so that has to come first.
 */
#include "engine/services.h"

#include "engine/engine.h"
#include "engine/utf8.h"

namespace engine {

GameServices::GameServices(Engine& engine) : engine_(engine) {}

// Timers still waiting on the clock may hold this object's address. Expiring the lifetime first
// makes their client check fail, so they return before touching it.
GameServices::~GameServices() { life_.expire(); }

void GameServices::record(const std::string& op, nlohmann::json fields) {
  fields["op"] = op;
  engine_.events().record("services", std::move(fields));
}

template <class Result>
void GameServices::answer(Tie owner, std::function<void(const Result&)> done, Result result) {
  // Tied to the client as well as to the caller: neither may be gone when it arrives.
  Tie client = life_.tie();
  engine_.clock().after(answerDelayMs, owner, [client, done = std::move(done), result] {
    if (client.alive() && done) done(result);
  });
}

void GameServices::answerOk(Tie owner, std::function<void(bool)> done, bool ok) {
  Tie client = life_.tie();
  engine_.clock().after(answerDelayMs, owner, [client, done = std::move(done), ok] {
    if (client.alive() && done) done(ok);
  });
}

// Has to follow each request that leaves the backend busy, because pump() cancels the timer once
// nothing is due. The pending check keeps repeated calls to one timer, and a backend that is not
// shared is never polled from here.
void GameServices::wake() {
  if (!backend_ || !backend_->shared() || (pump_ && engine_.clock().pending(pump_))) return;
  pump_ = engine_.clock().every(answerDelayMs, life_.tie(), [this] { pump(); });
}

void GameServices::refreshDay() {
  if (!backend_ || !backend_->shared()) return;
  backend_->refreshDay();
  wake();
}

void GameServices::onChange(Tie owner, std::function<void()> fn) {
  std::erase_if(watchers_, [](const auto& w) { return !w.first.alive(); });
  watchers_.emplace_back(std::move(owner), std::move(fn));
  // Answers still due are taken, so the watcher hears them.
  wake();
}

void GameServices::pump() {
  bool changed = backend_ && backend_->poll(engine_.now());
  if (changed) {
    redraw();
    // A copy: a watcher may add another.
    auto watchers = watchers_;
    for (const auto& [owner, fn] : watchers)
      if (owner.alive() && fn) fn();
  }
  // Checked after the watchers have run, so a request one of them has just made keeps the polling
  // going.
  if (!backend_ || !backend_->busy()) engine_.clock().cancel(pump_);
}

void GameServices::settle(double maxRealMs) {
  if (!backend_ || !backend_->shared()) return;
  backend_->settle(maxRealMs);
  // Takes the answers now instead of at the next tick, so watchers run inside this call.
  pump();
}

// Wraps done so the backend can call the result whenever its answer comes. Each call is put off by
// another 100 ms and logged under the operation's name plus "Result": "rename" gives
// "renameResult", even when done is empty.
GameServices::Reply GameServices::deliver(const std::string& op, Tie owner, Reply done) {
  Tie client = life_.tie();
  return [this, op, client, owner, done = std::move(done)](bool ok, const std::string& text) {
    // Never inside the call that asked, and only while both ends live.
    engine_.clock().after(answerDelayMs, owner, [this, op, client, done, ok, text] {
      if (!client.alive()) return;
      record(op + "Result", {{"ok", ok}, {"text", text}});
      if (done) done(ok, text);
    });
  };
}

void GameServices::rename(const std::string& typed, Tie owner, Reply done) {
  // A script's line may hold any bytes; the name goes as text.
  std::string name = utf8::clean(typed);
  record("rename", {{"name", name}});
  Reply reply = deliver("rename", owner, std::move(done));
  // The refusal takes the same delayed path as a real answer, so the caller handles both alike.
  if (!backend_ || !online_) return reply(false, "OFFLINE");
  backend_->rename(name, reply);
  wake();
}

void GameServices::makeTransferCode(Tie owner, Reply done) {
  record("transferCode");
  Reply reply = deliver("transferCode", owner, std::move(done));
  if (!backend_ || !online_) return reply(false, "OFFLINE");
  backend_->makeTransferCode(reply);
  wake();
}

void GameServices::redeemTransferCode(const std::string& code, Tie owner, Reply done) {
  // This entry holds the operation alone, without the code that was typed.
  record("redeemTransferCode");
  Reply reply = deliver("redeemTransferCode", owner, std::move(done));
  if (!backend_ || !online_) return reply(false, "OFFLINE");
  backend_->redeemTransferCode(code, reply);
  wake();
}

void GameServices::init(ServiceKind kind, Tie owner, std::function<void(const ServicesResult&)> done) {
  if (online_) wake();
  bool gameCenter = kind == ServiceKind::GameCenter;
  record("init", {{"service", gameCenter ? "gamecenter" : "gpg"}});
  // Settled at the time of the request: a switch to offline during the 100 ms delay does not alter
  // the answer.
  bool ok = online_ && backend_ && backend_->available();
  // Game Center signs the player in as part of its initialisation; Google Play Games does not.
  if (gameCenter) {
    Tie client = life_.tie();
    engine_.clock().after(answerDelayMs, owner, [this, client, ok, done = std::move(done)] {
      if (!client.alive()) return;
      // A failed initialisation also clears an earlier sign-in, whereas a failed signIn() leaves
      // the state as it was.
      signedIn_ = ok;
      record("signInResult", {{"ok", ok}});
      if (done) done(ServicesResult{.isError = !ok, .data = ok});
    });
  } else {
    // data stays false even on success and signedIn_ is untouched, so scores are refused until
    // signIn() succeeds.
    answer(owner, std::move(done), ServicesResult{.isError = !ok, .data = false});
  }
}

void GameServices::signIn(Tie owner, std::function<void(const ServicesResult&)> done) {
  record("signIn");
  if (online_) wake();
  bool ok = online_ && backend_ && backend_->available();
  Tie client = life_.tie();
  engine_.clock().after(answerDelayMs, owner, [this, client, ok, done = std::move(done)] {
    if (!client.alive()) return;
    if (ok) signedIn_ = true;
    record("signInResult", {{"ok", ok}});
    if (done) done(ServicesResult{.isError = !ok, .data = ok});
  });
}

void GameServices::signOut() {
  record("signOut");
  signedIn_ = false;
}

void GameServices::submitScore(const std::string& board, long long value, Tie owner, std::function<void(bool)> done) {
  // With no record and no round id, the score stands on its own and replaces no earlier one.
  submitScore(board, value, std::string(), std::string(), std::move(owner), std::move(done));
}

void GameServices::submitScore(const std::string& board, long long value, const std::string& roundRecord,
                               const std::string& round, Tie owner, std::function<void(bool)> done) {
  nlohmann::json fields = {{"board", board}, {"value", value}};
  if (!roundRecord.empty()) fields["record"] = roundRecord;
  record("submitScore", std::move(fields));
  // The tests run left to right, so offline or signed out the backend is never asked and the score
  // is not stored for later.
  bool ok = online_ && signedIn_ && backend_ && backend_->addRecordedScore(board, value, engine_.now(), roundRecord, round);
  if (ok) wake();
  answerOk(owner, std::move(done), ok);
}

// At 99.5 percent the backend is not called and done hears false; at 100 or more it is asked to
// unlock.
void GameServices::unlock(const std::string& id, double percent, bool /*showBanner*/, Tie owner,
                          std::function<void(bool)> done) {
  record("unlock", {{"id", id}});
  // Partial progress is not kept: the game only ever unlocks whole achievements.
  bool ok = online_ && signedIn_ && percent >= 100 && backend_ && backend_->unlock(id, engine_.now());
  if (ok) wake();
  answerOk(owner, std::move(done), ok);
}

}  // namespace engine
