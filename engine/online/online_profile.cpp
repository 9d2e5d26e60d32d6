/*
 * Puts a Parse Server account on top of a local backend: scores and unlocks go to the local store
 * and into a queue in services.db, and the local results are then shown under the account's name
 * and merged with the server's unlocks. poll() and settle() drive everything through step(), which
 * hands finished answers to the handlers stored by call(), then signs in if there is no session or
 * sends the oldest queued entry. A queued entry leaves the table only when the server accepts or
 * finally refuses it, so it survives lost connections and restarts. Sign-in, sending and back-off
 * share the session, the in-flight flags and the retry time.
 */
#include "engine/online/online_profile.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <random>

namespace engine::online {

namespace {

// Both tables carry the server, so accounts and queues of different servers stay apart in one
// file. AUTOINCREMENT never reuses a seq, so dropping an entry by its number cannot hit a later
// one.
const char* schema = R"sql(
  CREATE TABLE IF NOT EXISTS online_account (
    server TEXT PRIMARY KEY, device TEXT NOT NULL, session TEXT NOT NULL, name TEXT NOT NULL);
  CREATE TABLE IF NOT EXISTS online_queue (
    seq INTEGER PRIMARY KEY AUTOINCREMENT,
    server TEXT NOT NULL, kind TEXT NOT NULL, target TEXT NOT NULL, value INTEGER NOT NULL, key TEXT NOT NULL);
)sql";

// Parse Server's error codes that the client tells apart.
constexpr int rateLimited = 100;  // Parse's rate limiter answers with "connection failed"
// On this code step() signs in again, and sendHead() keeps its entry for the new session.
constexpr int invalidSession = 209;

// Random hex from the system's generator: device secrets and idempotency keys.
std::string randomHex(int bytes) {
  static std::random_device device;
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < bytes; ++i) {
    unsigned v = device() & 0xff;
    // The high four bits come first, so 0xa7 becomes "a7"; 16 bytes give 32 characters.
    out += digits[v >> 4];
    out += digits[v & 15];
  }
  return out;
}

std::string scopeName(BoardScope s) { return s == BoardScope::AllTime ? "all" : "week"; }
std::string standingKey(const std::string& board, BoardScope s) { return board + "|" + scopeName(s); }

// With no database or a failed prepare the statement stays null. Binding to it then does nothing,
// and run() and row() return false, so callers may chain the calls and test only the last.
// Parameters count from 1, columns from 0.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (db) sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  explicit operator bool() const { return stmt_ != nullptr; }
  sqlite3_stmt* get() const { return stmt_; }
  Statement& text(int i, const std::string& s) {
    // SQLITE_TRANSIENT makes SQLite copy the text, which may be a temporary such as the key made
    // in enqueue().
    sqlite3_bind_text(stmt_, i, s.c_str(), -1, SQLITE_TRANSIENT);
    return *this;
  }
  Statement& number(int i, long long v) {
    sqlite3_bind_int64(stmt_, i, v);
    return *this;
  }
  bool run() { return stmt_ && sqlite3_step(stmt_) == SQLITE_DONE; }
  bool row() { return stmt_ && sqlite3_step(stmt_) == SQLITE_ROW; }
  std::string column(int i) {
    const unsigned char* t = sqlite3_column_text(stmt_, i);
    return t ? reinterpret_cast<const char*>(t) : "";
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Tolerates a malformed answer: anything but an array gives an empty list, elements that are not
// objects are skipped, and missing fields become zero, empty or false.
std::vector<RankedEntry> readEntries(const nlohmann::json& list) {
  std::vector<RankedEntry> out;
  if (!list.is_array()) return out;
  for (const auto& e : list) {
    if (!e.is_object()) continue;
    RankedEntry r;
    r.rank = e.value("rank", 0LL);
    r.player = e.value("name", std::string());
    r.value = e.value("value", 0LL);
    r.timeMs = e.value("timeMs", 0.0);
    r.me = e.value("me", false);
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace

// Trailing slashes are dropped because call() adds its own, and because the url is also the key of
// the stored account: with and without a slash it must find the same row.
OnlineProfile::OnlineProfile(std::string url, ServicesBackend& local, const std::string& folder, std::ostream& warnings)
    : url_(std::move(url)), local_(local), warnings_(warnings) {
  while (!url_.empty() && url_.back() == '/') url_.pop_back();
  std::string path = (std::filesystem::path(folder) / "services.db").string();
  // The checks run in order and stop at the first failure. The timeout lets this connection wait
  // up to two seconds for another one holding the lock.
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
      sqlite3_busy_timeout(db_, 2000) != SQLITE_OK ||
      sqlite3_exec(db_, schema, nullptr, nullptr, nullptr) != SQLITE_OK) {
    warnings_ << "dolve: cannot keep the online queue in " << path << " ("
              << (db_ ? sqlite3_errmsg(db_) : "out of memory") << "); scores made offline will not be sent later\n";
    // A failed open can still leave a handle, which has to be closed. With db_ null the object
    // goes on working, but account changes last only for the session and nothing is queued.
    sqlite3_close(db_);
    db_ = nullptr;
  }
  // The file holds the account's secret: the player's own, readable by nobody else.
  std::error_code ec;
  // Runs after the open, which creates the file if needed. The error code form keeps a failure
  // here from throwing.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::replace, ec);
  load();
}

OnlineProfile::~OnlineProfile() {
  if (db_) sqlite3_close(db_);
}

// Without a row the members stay empty and step() signs up with a new device secret. A row with an
// empty session keeps its secret, so the same account signs in.
void OnlineProfile::load() {
  Statement s(db_, "SELECT device, session, name FROM online_account WHERE server = ?1");
  if (s && s.text(1, url_).row()) {
    deviceId_ = s.column(0), session_ = s.column(1), name_ = s.column(2);
  }
}

// Writes all three values at once, so callers set the members before calling.
void OnlineProfile::saveAccount() {
  Statement s(db_,
              "INSERT INTO online_account (server, device, session, name) VALUES (?1, ?2, ?3, ?4) "
              "ON CONFLICT (server) DO UPDATE SET device = ?2, session = ?3, name = ?4");
  if (!s.text(1, url_).text(2, deviceId_).text(3, session_).text(4, name_).run())
    warnings_ << "dolve: cannot keep the online account in services.db\n";
}

std::string OnlineProfile::playerName() const { return name_.empty() ? "Player" : name_; }

// The key is made once and stored with the row. An entry sent again after a lost answer therefore
// carries the same key.
void OnlineProfile::enqueue(const std::string& kind, const std::string& target, long long value) {
  Statement s(db_, "INSERT INTO online_queue (server, kind, target, value, key) VALUES (?1, ?2, ?3, ?4, ?5)");
  if (!s.text(1, url_).text(2, kind).text(3, target).number(4, value).text(5, randomHex(16)).run())
    warnings_ << "dolve: cannot queue a " << kind << " for the server\n";
}

// Only reads the oldest entry for this server; dropEntry() removes it after the answer. Nothing is
// returned when the queue is empty or cannot be read.
std::optional<OnlineProfile::Entry> OnlineProfile::head() const {
  Statement s(db_, "SELECT seq, kind, target, value, key FROM online_queue WHERE server = ?1 ORDER BY seq LIMIT 1");
  if (!s || !s.text(1, url_).row()) return std::nullopt;
  Entry e;
  e.seq = sqlite3_column_int64(s.get(), 0);
  e.kind = s.column(1), e.target = s.column(2), e.key = s.column(4);
  e.value = sqlite3_column_int64(s.get(), 3);
  return e;
}

int OnlineProfile::queued() const {
  Statement s(db_, "SELECT COUNT(*) FROM online_queue WHERE server = ?1");
  return s && s.text(1, url_).row() ? sqlite3_column_int(s.get(), 0) : 0;
}

void OnlineProfile::dropEntry(long long seq) {
  Statement(db_, "DELETE FROM online_queue WHERE seq = ?1").number(1, seq).run();
}

bool OnlineProfile::addScore(const std::string& board, long long value, double timeMs) {
  bool kept = local_.addScore(board, value, timeMs);
  enqueue("score", board, value);
  return kept || db_;
}

// The 0 only fills the value column, which may not be null; sendHead() leaves it out of an
// unlock's request.
bool OnlineProfile::unlock(const std::string& id, double timeMs) {
  bool kept = local_.unlock(id, timeMs);
  // Sent once: the server keeps the first unlock and ignores the rest.
  if (!serverUnlocked_.count(id)) enqueue("unlock", id, 0);
  return kept || db_;
}

std::vector<ScoreEntry> OnlineProfile::best(const std::string& board, int n) const {
  std::vector<ScoreEntry> out = local_.best(board, n);
  for (ScoreEntry& e : out) e.player = playerName();
  return out;
}

// The earlier time wins: with 5000 stored locally and 3000 from the server the result is 3000, and
// the other way round it stays 3000.
std::map<std::string, double> OnlineProfile::unlocked() const {
  std::map<std::string, double> out = local_.unlocked();
  for (const auto& [id, t] : serverUnlocked_) {
    auto it = out.find(id);
    if (it == out.end() || t < it->second) out[id] = t;
  }
  return out;
}

// The handler runs later, from step(), with the parsed result or null when the request failed. The
// JSON it gets lives only for that call, so anything needed longer must be copied.
std::uint64_t OnlineProfile::call(const std::string& path, const nlohmann::json& body, Handler handler) {
  HttpRequest r;
  r.url = url_ + "/" + path;
  r.body = body.dump();
  r.timeoutMs = timeoutMs;
  r.headers = {"Content-Type: application/json", "X-Parse-Application-Id: dolve"};
  // Signing up identifies the player by the device secret in the body, so it goes without a
  // session token.
  if (!session_.empty() && path != "users") r.headers.push_back("X-Parse-Session-Token: " + session_);
  std::uint64_t id = http_.post(std::move(r));
  handlers_[id] = std::move(handler);
  return id;
}

// Any answer below 500 counts as contact, even a refusal such as 400. changed_ is raised only when
// the state flips, not on each failed attempt.
bool OnlineProfile::reached(const HttpResponse& r) {
  bool ok = r.answered() && r.status < 500;
  if (ok != !offline_) changed_ = true;
  offline_ = !ok;
  if (!ok) retryAt_ = now_ + retryMs;
  return ok;
}

void OnlineProfile::signUp() {
  if (deviceId_.empty()) deviceId_ = randomHex(16);
  // Stops step() from starting a second sign-up while this one is under way. The handler clears it
  // even on failure, so a later step can try again.
  signingUp_ = true;
  // The same device secret signs the same account in again.
  call("users", {{"authData", {{"anonymous", {{"id", deviceId_}}}}}},
       [this](const HttpResponse& r, const nlohmann::json* j) {
         signingUp_ = false;
         if (!j) return;
         session_ = j->value("sessionToken", std::string());
         if (auto n = j->find("displayName"); n != j->end() && n->is_string()) name_ = *n;
         saveAccount();
         changed_ = true;
         // These requests come after session_ is set, because call() attaches its token and
         // refresh() sends nothing without one.
         fetchProfile();
         for (const auto& [board, scope] : wanted_) refresh(board, scope);
         wanted_.clear();
         (void)r;
       });
}

void OnlineProfile::fetchProfile() {
  call("functions/profile", nlohmann::json::object(), [this](const HttpResponse&, const nlohmann::json* j) {
    if (!j || !j->is_object()) return;
    // An empty name from the server does not replace the one already known.
    if (auto n = j->find("name"); n != j->end() && n->is_string() && !n->get<std::string>().empty()) name_ = *n;
    if (auto u = j->find("unlocked"); u != j->end() && u->is_object())
      for (const auto& [id, t] : u->items())
        if (t.is_number()) serverUnlocked_[id] = t.get<double>();
    saveAccount();
    changed_ = true;
  });
}

// One entry is under way at a time, so entries reach the server in the order they were queued.
// sending_ is cleared by the handler whatever the outcome.
void OnlineProfile::sendHead() {
  std::optional<Entry> e = head();
  if (!e) return;
  sending_ = true;
  nlohmann::json body;
  std::string fn;
  if (e->kind == "score") {
    fn = "submitScore";
    body = {{"board", e->target}, {"value", e->value}, {"key", e->key}};
  } else {
    fn = "unlock";
    body = {{"id", e->target}, {"key", e->key}};
  }
  // Copied for the handler, which runs after the local entry is gone.
  long long seq = e->seq;
  std::string kind = e->kind, target = e->target;
  call("functions/" + fn, body, [this, seq, kind, target](const HttpResponse& r, const nlohmann::json* j) {
    sending_ = false;
    if (j) {
      // emplace leaves a time already received from the server in place.
      if (kind == "unlock") serverUnlocked_.emplace(target, now_);
      dropEntry(seq);
      changed_ = true;
      return;
    }
    if (!r.answered() || r.status >= 500) return;  // offline: kept, tried again later
    // With exceptions off, a body that is not JSON gives a value that is no object, and the code
    // is then 0.
    auto body = nlohmann::json::parse(r.body, nullptr, false);
    int code = body.is_object() ? body.value("code", 0) : 0;
    if (code == rateLimited) {
      // The entry stays at the head of the queue; step() sends nothing from it until this time has
      // passed.
      retryAt_ = now_ + rateLimitedMs;
    } else if (code != invalidSession) {
      // Refused for good (a bad board, a score out of bounds): sending it again cannot help.
      warnings_ << "dolve: the server refused a " << kind << " ("
                << (body.is_object() ? body.value("error", r.body) : r.body) << "); dropped it\n";
      dropEntry(seq);
    }
  });
}

void OnlineProfile::refresh(const std::string& board, BoardScope scope) {
  // Before sign-in the request is only remembered, and signUp() sends it once there is a session.
  if (session_.empty()) {
    wanted_.emplace_back(board, scope);
    return;
  }
  std::string key = standingKey(board, scope);
  call("functions/leaderboard", {{"board", board}, {"scope", scopeName(scope)}},
       [this, key](const HttpResponse&, const nlohmann::json* j) {
         if (!j || !j->is_object()) return;
         Standing s;
         s.top = readEntries(j->value("top", nlohmann::json::array()));
         s.around = readEntries(j->value("around", nlohmann::json::array()));
         s.players = j->value("players", 0LL);
         // Replaces the whole standing at once, so a failed refresh leaves the previous one on
         // view.
         standings_[key] = std::move(s);
         changed_ = true;
       });
}

// Null until an answer for this board and scope has arrived. A redeemed transfer code clears the
// map during poll() or settle(), so the pointer must not be held across them.
const Standing* OnlineProfile::standing(const std::string& board, BoardScope scope) const {
  auto it = standings_.find(standingKey(board, scope));
  return it == standings_.end() ? nullptr : &it->second;
}

// Answers come first because they decide what may follow: they can end the session, set a back-off
// or free the queue for its next entry.
bool OnlineProfile::step() {
  for (auto& [id, r] : http_.take()) {
    auto h = handlers_.find(id);
    if (h == handlers_.end()) continue;
    // Taken out of the map before it runs, because a handler may start new calls that add to the
    // same map.
    Handler handler = std::move(h->second);
    handlers_.erase(h);
    const nlohmann::json* result = nullptr;
    nlohmann::json body;
    if (reached(r)) {
      body = nlohmann::json::parse(r.body, nullptr, false);
      if (r.status >= 200 && r.status < 300 && body.is_object()) {
        // A function's answer is its "result"; signing up answers with the user itself.
        auto res = body.find("result");
        result = res != body.end() ? &*res : &body;
      } else if (body.is_object() && body.value("code", 0) == invalidSession) {
        // The session has ended: the device secret signs in again.
        session_.clear();
        // Saved at once, so that a restart does not load the ended session.
        saveAccount();
      }
    }
    // Runs on failure too, with a null result; otherwise sending_ or signingUp_ would stay set and
    // block further requests.
    handler(r, result);
  }
  // During a back-off answers are still delivered above, but no sign-in or queued entry is sent.
  if (now_ < retryAt_) return false;
  if (session_.empty()) {
    if (!signingUp_) signUp();
  } else if (!sending_) {
    sendHead();
  }
  return true;
}

bool OnlineProfile::poll(double nowMs) {
  // Set before step(), which counts its retry times from it.
  now_ = nowMs;
  step();
  bool changed = changed_;
  changed_ = false;
  return changed;
}

// Also true with an empty queue as long as there is no session, since sign-in is still to come.
bool OnlineProfile::busy() const {
  return http_.pending() > 0 || !handlers_.empty() || queued() > 0 || session_.empty();
}

// Each step may start the next queued entry, so the loop works through the queue until nothing is
// under way or the time is spent. With a limit of 300 ms and 120 spent, the next wait lasts at
// most 180. Even a limit of 0 makes one step.
void OnlineProfile::settle(double maxRealMs) {
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    step();
    if (http_.pending() == 0 && handlers_.empty()) return;
    double spent = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (spent >= maxRealMs) return;
    http_.waitForAnswer(maxRealMs - spent);
  }
}

// Offline or without a session, done is called before this returns; otherwise it runs later from
// step().
void OnlineProfile::rename(const std::string& name, Reply done) {
  if (session_.empty() || offline_) return done(false, "OFFLINE");
  call("functions/rename", {{"name", name}}, [this, done](const HttpResponse& r, const nlohmann::json* j) {
    if (j && j->is_object()) {
      // The server's form of the name is the one kept; if the answer has none, the current name
      // stays.
      name_ = j->value("name", name_);
      saveAccount();
      changed_ = true;
      return done(true, name_);
    }
    auto body = nlohmann::json::parse(r.body, nullptr, false);
    // A JSON object without an error text reads as "REFUSED", and an answer that is no JSON object
    // as "OFFLINE".
    done(false, body.is_object() ? body.value("error", std::string("REFUSED")) : std::string("OFFLINE"));
  });
}

void OnlineProfile::makeTransferCode(Reply done) {
  if (session_.empty() || offline_) return done(false, "OFFLINE");
  call("functions/transferCode", nlohmann::json::object(), [done](const HttpResponse&, const nlohmann::json* j) {
    // Only a text code counts as success; any other answer, or none, reports "NO CODE".
    if (j && j->is_object() && j->contains("code") && (*j)["code"].is_string()) return done(true, (*j)["code"]);
    done(false, "NO CODE");
  });
}

// Needs no session, unlike rename(), so a code can be redeemed before sign-in has finished.
void OnlineProfile::redeemTransferCode(const std::string& code, Reply done) {
  if (offline_) return done(false, "OFFLINE");
  call("functions/redeemTransfer", {{"code", code}}, [this, done](const HttpResponse& r, const nlohmann::json* j) {
    if (j && j->is_object() && j->contains("sessionToken")) {
      session_ = j->value("sessionToken", std::string());
      name_ = j->value("name", name_);
      // The unlocks and standings held so far belong to the account being left, so they are
      // emptied before the new account's unlocks are read in.
      serverUnlocked_.clear();
      if (auto u = j->find("unlocked"); u != j->end() && u->is_object())
        for (const auto& [id, t] : u->items())
          if (t.is_number()) serverUnlocked_[id] = t.get<double>();
      standings_.clear();
      saveAccount();
      changed_ = true;
      return done(true, name_);
    }
    auto body = nlohmann::json::parse(r.body, nullptr, false);
    done(false, body.is_object() ? body.value("error", std::string("REFUSED")) : std::string("OFFLINE"));
  });
}

}  // namespace engine::online
