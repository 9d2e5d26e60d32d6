#include "engine/online_profile.h"
#include "engine/utf8.h"

#include <algorithm>
#include <cctype>
#include <type_traits>

#include <chrono>
#include <ostream>
#include <random>

namespace engine::online {

bool serverUrlAllowed(const std::string& url) {
  bool plain = url.rfind("http://", 0) == 0;
  std::size_t start = plain ? 7 : url.rfind("https://", 0) == 0 ? 8 : 0;
  if (start == 0 || url.size() <= start || url.size() > 2000) return false;
  // Bytes outside ASCII fail whether char is signed (negative, so below the space) or unsigned
  // (above 127).
  if (!std::all_of(url.begin(), url.end(), [](char c) { return c > ' ' && c < 127; })) return false;
  if (!plain) return true;
  std::string authority = url.substr(start, url.find_first_of("/?#", start) - start);
  // Text before an @ is a user name, not the host: localhost:x@other would be cut to localhost
  // below, though the connection goes to other.
  if (authority.find('@') != std::string::npos) return false;
  // The IPv6 address holds colons itself, so it is matched before the cut at the port's colon.
  std::string host = authority.rfind("[::1]", 0) == 0 ? "[::1]" : authority.substr(0, authority.find(':'));
  return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

namespace {

// Parse Server's error codes that the client tells apart.
constexpr int rateLimited = 100;  // Parse's rate limiter answers with "connection failed"
constexpr int invalidSession = 209;

// Random hex from the system's generator: device secrets and idempotency keys.
std::string randomHex(int bytes) {
  // Each byte gives two digits, high half first: 0xa7 becomes "a7", and 16 bytes make 32
  // characters.
  static std::random_device device;
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < bytes; ++i) {
    unsigned v = device() & 0xff;
    out += digits[v >> 4];
    out += digits[v & 15];
  }
  return out;
}

// Whether an answer is the game's server speaking: it answers every call with a JSON object and
// every refusal with a numbered error. A redirect, a web page or another service's answer (a
// proxy, a network's sign-in page, a wrong address) settles nothing.
bool fromServer(const HttpResponse& r, const nlohmann::json& body) {
  // A body that did not parse is a discarded value, not an object, so it fails here too. Status
  // 400 with an integer code counts as the server; 404 without a code, or any 5xx, does not.
  if (!r.answered() || r.status >= 500 || !body.is_object()) return false;
  if (r.status >= 200 && r.status < 300) return true;
  auto code = body.find("code");
  return code != body.end() && code->is_number_integer();
}

std::string scopeName(BoardScope s) {
  return s == BoardScope::AllTime ? "all" : s == BoardScope::ThisWeek ? "week" : "today";
}
std::string standingKey(const std::string& board, BoardScope s) { return board + "|" + scopeName(s); }

bool lettersAndDigits(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// A field of an answer, or otherwise when it is missing or of another type: an answer never
// throws, whoever sent it.
template <class T>
T field(const nlohmann::json& j, const char* key, T otherwise) {
  if (!j.is_object()) return otherwise;
  auto it = j.find(key);
  if (it == j.end()) return otherwise;
  if constexpr (std::is_same_v<T, nlohmann::json>) {
    return *it;
  } else if constexpr (std::is_same_v<T, bool>) {
    return it->is_boolean() ? it->get<bool>() : otherwise;
  } else if constexpr (std::is_integral_v<T>) {
    return it->is_number_integer() ? it->get<T>() : otherwise;
  } else if constexpr (std::is_floating_point_v<T>) {
    return it->is_number() ? it->get<T>() : otherwise;
  } else {
    return it->is_string() ? it->get<std::string>() : otherwise;
  }
}

// A name the server sent, as the game shows it; the server may be older or another than ours.
std::string nameFrom(const nlohmann::json& j, const char* key, const std::string& otherwise) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return otherwise;
  std::string name = utf8::clean(it->get<std::string>());
  return name.empty() ? otherwise : name;
}

// Now in real time, ms since 1970: what the server's times (a ticket's expiry, the day's end)
// are in, whatever the game's clock is (a headless run's starts where it is told).
double wallMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A day as the server names one: "d" and its date.
bool validDay(const std::string& day) {
  if (day.size() != 11 || day[0] != 'd' || day[5] != '-' || day[8] != '-') return false;
  for (std::size_t i : {1u, 2u, 3u, 4u, 6u, 7u, 9u, 10u})
    if (!std::isdigit(static_cast<unsigned char>(day[i]))) return false;
  return true;
}

std::vector<RankedEntry> readEntries(const nlohmann::json& list) {
  std::vector<RankedEntry> out;
  if (!list.is_array()) return out;
  for (const auto& e : list) {
    if (!e.is_object()) continue;
    RankedEntry r;
    r.rank = field(e, "rank", 0LL);
    r.player = nameFrom(e, "name", "");
    r.value = field(e, "value", 0LL);
    r.timeMs = field(e, "timeMs", 0.0);
    r.me = field(e, "me", false);
    // A few letters and digits, shown beside the name; anything else is not a tag.
    std::string tag = field(e, "tag", std::string());
    if (tag.size() <= 8 && lettersAndDigits(tag)) r.tag = tag;
    // An id goes back to the server as it came; anything else is no round to ask for.
    std::string round = field(e, "round", std::string());
    if (round.size() <= 64 && lettersAndDigits(round)) r.round = round;
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace

OnlineProfile::OnlineProfile(std::string url, ServicesBackend& local, std::unique_ptr<Transport> transport,
                             std::unique_ptr<OnlineStore> store, TextOut warnings)
    : url_(std::move(url)),
      local_(local),
      warnings_(std::move(warnings)),
      http_(std::move(transport)),
      store_(std::move(store)) {
  while (!url_.empty() && url_.back() == '/') url_.pop_back();
  Account a = store_->account();
  deviceId_ = a.device, session_ = a.session, name_ = utf8::clean(a.name);
}

OnlineProfile::~OnlineProfile() = default;

// A failed save only warns; the account goes on working from memory for this run.
void OnlineProfile::saveAccount() {
  if (!store_->saveAccount({deviceId_, session_, name_})) warnings_ << "dolve: cannot keep the online account\n";
}

std::string OnlineProfile::playerName() const { return name_.empty() ? "Player" : name_; }

// The key is made once and stored with the entry, so each resend carries the same key and the
// server can recognise a repeat.
void OnlineProfile::enqueue(const std::string& kind, const std::string& target, long long value,
                            const std::string& record) {
  QueuedCall c;
  c.kind = kind, c.target = target, c.value = value, c.key = randomHex(16), c.record = record;
  if (!store_->add(c)) warnings_ << "dolve: cannot queue a " << kind << " for the server\n";
}

int OnlineProfile::queued() const { return store_->size(); }

bool OnlineProfile::addScore(const std::string& board, long long value, double timeMs) {
  return addRecordedScore(board, value, timeMs, {}, {});
}

bool OnlineProfile::addRecordedScore(const std::string& board, long long value, double timeMs,
                                     const std::string& record, const std::string& round) {
  bool kept = local_.addRecordedScore(board, value, timeMs, record, round);
  // The server takes no score it cannot play again.
  if (record.empty()) return kept;
  // The day's round, sent: it is played, whenever the server hears of it.
  if (day_ && board == day_->board && !day_->played) {
    day_->played = true;
    changed_ = true;
  }
  enqueue("score", board, value, record);
  return kept || store_->usable();
}

bool OnlineProfile::unlock(const std::string& id, double timeMs) {
  // The check below looks at what the server has confirmed, not at the local profile, so an unlock
  // already known locally can still be queued.
  bool kept = local_.unlock(id, timeMs);
  // Sent once: the server keeps the first unlock and ignores the rest.
  if (!serverUnlocked_.count(id)) enqueue("unlock", id, 0);
  return kept || store_->usable();
}

std::vector<ScoreEntry> OnlineProfile::best(const std::string& board, int n) const {
  std::vector<ScoreEntry> out = local_.best(board, n);
  for (ScoreEntry& e : out) e.player = playerName();
  return out;
}

// Joins both sources and keeps the earlier time: 500 locally and 300 from the server gives 300.
std::map<std::string, double> OnlineProfile::unlocked() const {
  std::map<std::string, double> out = local_.unlocked();
  for (const auto& [id, t] : serverUnlocked_) {
    auto it = out.find(id);
    if (it == out.end() || t < it->second) out[id] = t;
  }
  return out;
}

std::uint64_t OnlineProfile::call(const std::string& path, const nlohmann::json& body, Handler handler) {
  HttpRequest r;
  r.url = url_ + "/" + path;
  r.body = jsonText(body);
  r.timeoutMs = timeoutMs;
  r.headers = {"Content-Type: application/json", "X-Parse-Application-Id: dolve"};
  if (!session_.empty() && path != "users") r.headers.push_back("X-Parse-Session-Token: " + session_);
  std::uint64_t id = http_->post(std::move(r));
  handlers_[id] = std::move(handler);
  return id;
}

bool OnlineProfile::reached(const HttpResponse& r, const nlohmann::json& body) {
  bool ok = fromServer(r, body);
  if (ok != !offline_) changed_ = true;
  offline_ = !ok;
  if (!ok) {
    retryAt_ = now_ + retryMs;
    // Whatever answers next may be another server, or this one at a new start.
    confirmed_ = false;
  }
  return ok;
}

namespace {

// An identity as the server makes one: letters and digits, never an address.
bool validIdentity(const std::string& id) { return id.size() >= 8 && id.size() <= 64 && lettersAndDigits(id); }

}  // namespace

void OnlineProfile::askServer() {
  askingServer_ = true;
  call("functions/server", nlohmann::json::object(), [this](const HttpResponse& r, const nlohmann::json* j) {
    askingServer_ = false;
    if (j && j->is_object() && j->contains("server") && (*j)["server"].is_string() &&
        validIdentity((*j)["server"].get<std::string>())) {
      bind((*j)["server"].get<std::string>());
      return;
    }
    auto answer = nlohmann::json::parse(r.body, nullptr, false);
    if (!fromServer(r, answer)) return;  // asked again when it is back
    if (answer.is_object() && field(answer, "code", 0) == rateLimited) {
      retryAt_ = now_ + rateLimitedMs;
      return;
    }
    // A server that keeps no identity is known by its address.
    confirmed_ = true;
  });
}

void OnlineProfile::bind(const std::string& identity) {
  confirmed_ = true;
  std::string before = store_->server();
  int left = store_->bindServer(identity);
  if (left > 0)
    warnings_ << "dolve: " << left << " scores or unlocks wait for the server that answered at " << url_
              << " before; another server answers there now, so they stay unsent\n";
  if (store_->server() == before) return;
  Account a = store_->account();
  if (a.device == deviceId_ && a.session == session_) return;
  // Another server's account (or the one this server already knew): what was heard of the old
  // one does not belong to it.
  deviceId_ = a.device, session_ = a.session, name_ = utf8::clean(a.name);
  serverUnlocked_.clear();
  standings_.clear();
  day_.reset();
  dayDueAt_ = 0;
  for (auto& [key, w] : wanted_) w.asked = false;
  changed_ = true;
}

void OnlineProfile::signUp() {
  if (deviceId_.empty()) deviceId_ = randomHex(16);
  signingUp_ = true;
  // The same device secret signs the same account in again.
  call("users", {{"authData", {{"anonymous", {{"id", deviceId_}}}}}},
       [this](const HttpResponse& r, const nlohmann::json* j) {
         signingUp_ = false;
         if (!j) return;
         session_ = field(*j, "sessionToken", std::string());
         name_ = nameFrom(*j, "displayName", name_);
         saveAccount();
         changed_ = true;
         fetchProfile();
         sendWanted();
         (void)r;
       });
}

void OnlineProfile::fetchProfile() {
  call("functions/profile", nlohmann::json::object(), [this](const HttpResponse&, const nlohmann::json* j) {
    if (!j || !j->is_object()) return;
    name_ = nameFrom(*j, "name", name_);
    if (auto u = j->find("unlocked"); u != j->end() && u->is_object())
      for (const auto& [id, t] : u->items())
        if (t.is_number()) serverUnlocked_[id] = t.get<double>();
    saveAccount();
    changed_ = true;
  });
}

void OnlineProfile::fetchTickets() {
  askingTickets_ = true;
  ticketsDueAt_ = now_ + ticketsRetryMs;
  nlohmann::json holding = nlohmann::json::array();
  for (const Ticket& t : store_->tickets()) holding.push_back(t.id);
  std::string session = session_;
  call("functions/tickets", {{"holding", holding}}, [this, session](const HttpResponse&, const nlohmann::json* j) {
    askingTickets_ = false;
    // Tickets of an account the device has since left are no use to it.
    if (!j || !j->is_object() || session != session_) return;
    auto list = j->find("tickets");
    if (list == j->end() || !list->is_array()) return;
    for (const auto& t : *list) {
      if (!t.is_object() || !t.contains("id") || !t["id"].is_string() || !t.contains("seed") ||
          !t["seed"].is_number_integer() || !t.contains("expiresAtMs") || !t["expiresAtMs"].is_number())
        continue;
      std::string id = t["id"];
      auto seed = t["seed"].get<std::int64_t>();
      bool fits = !id.empty() && id.size() <= 64 && seed >= 0 && seed <= 0xFFFFFFFFLL && lettersAndDigits(id);
      if (fits && !store_->addTicket({id, seed, t["expiresAtMs"].get<double>()}))
        warnings_ << "dolve: cannot keep a ticket for ranked rounds\n";
    }
  });
}

void OnlineProfile::dropTickets() {
  for (const Ticket& t : store_->tickets()) store_->dropTicket(t.id);
}

void OnlineProfile::refreshDay() {
  // Heard lately and still today's: not asked again yet.
  if (day_ && wallMs() < day_->endsAtMs && now_ < dayDueAt_) return;
  dayWanted_ = true;
}

void OnlineProfile::fetchDay() {
  askingDay_ = true;
  dayWanted_ = false;
  dayDueAt_ = now_ + dayRetryMs;
  std::string session = session_;
  call("functions/daily", nlohmann::json::object(), [this, session](const HttpResponse& r, const nlohmann::json* j) {
    askingDay_ = false;
    if (!j) {
      // No server: asked again when it is back. A refusal (an older server, too many calls)
      // waits until the board is asked for again.
      if (!fromServer(r, nlohmann::json::parse(r.body, nullptr, false))) dayWanted_ = true;
      return;
    }
    if (!j->is_object() || session != session_) return;
    DayBoard d;
    d.board = field(*j, "board", std::string());
    d.day = field(*j, "day", std::string());
    d.ticket.id = field(*j, "id", std::string());
    d.ticket.seed = field(*j, "seed", std::int64_t{-1});
    d.ticket.expiresAtMs = field(*j, "expiresAtMs", 0.0);
    d.endsAtMs = field(*j, "endsAtMs", 0.0);
    d.played = field(*j, "played", false);
    d.place = field(*j, "place", 0LL);
    d.players = field(*j, "players", 0LL);
    d.streak = field(*j, "streak", 0LL);
    bool fits = !d.board.empty() && d.board.size() <= 64 && lettersAndDigits(d.board) && validDay(d.day) &&
                !d.ticket.id.empty() && d.ticket.id.size() <= 64 && lettersAndDigits(d.ticket.id) &&
                d.ticket.seed >= 0 && d.ticket.seed <= 0xFFFFFFFFLL;
    if (!fits) return;
    // An answer overtaken by the account's round of it (sent, or waiting to be) says nothing new.
    if (day_ && day_->day == d.day && day_->played && !d.played) return;
    day_ = std::move(d);
    changed_ = true;
  });
}

void OnlineProfile::heardDay(const nlohmann::json& answer) {
  if (!day_ || field(answer, "day", std::string()) != day_->day) return;
  day_->played = true;
  day_->place = field(answer, "place", day_->place);
  day_->players = field(answer, "players", day_->players);
  day_->streak = field(answer, "streak", day_->streak);
  changed_ = true;
}

std::optional<Ticket> OnlineProfile::takeTicket() {
  // Expiry is the server's, in real time: the game's clock may be a headless run's.
  double wall = wallMs();
  for (const Ticket& t : store_->tickets()) {
    store_->dropTicket(t.id);
    if (t.expiresAtMs > wall) return t;
  }
  return std::nullopt;
}

void OnlineProfile::sendHead() {
  std::optional<QueuedCall> e = store_->head();
  if (!e) return;
  sending_ = true;
  nlohmann::json body;
  std::string fn;
  if (e->kind == "score") {
    fn = "submitScore";
    body = {{"board", e->target}, {"value", e->value}, {"key", e->key}, {"record", e->record}};
  } else {
    fn = "unlock";
    body = {{"id", e->target}, {"key", e->key}};
  }
  long long seq = e->seq;
  std::string kind = e->kind, target = e->target;
  call("functions/" + fn, body, [this, seq, kind, target](const HttpResponse& r, const nlohmann::json* j) {
    sending_ = false;
    if (j) {
      if (kind == "unlock") serverUnlocked_.emplace(target, now_);
      if (kind == "score" && day_ && target == day_->board) heardDay(*j);
      store_->drop(seq);
      changed_ = true;
      return;
    }
    auto answer = nlohmann::json::parse(r.body, nullptr, false);
    if (!fromServer(r, answer)) return;  // no server: kept, tried again later
    int code = field(answer, "code", 0);
    if (code == rateLimited) {
      retryAt_ = now_ + rateLimitedMs;
    } else if (code != invalidSession) {
      // Refused for good (a bad board, a score out of bounds): sending it again cannot help.
      warnings_ << "dolve: the server refused a " << kind << " (" << utf8::clean(field(answer, "error", r.body))
                << "); dropped it\n";
      store_->drop(seq);
    }
  });
}

void OnlineProfile::refresh(const std::string& board, BoardScope scope) {
  std::string key = standingKey(board, scope);
  if (!wanted_.count(key)) wanted_[key] = {board, scope};
  sendWanted();
}

void OnlineProfile::sendWanted() {
  if (session_.empty() || !confirmed_ || now_ < retryAt_) return;
  for (auto& entry : wanted_) {
    // Plain names: the web build's clang cannot capture a structured binding.
    const std::string key = entry.first;
    Wanted& w = entry.second;
    if (w.asked) continue;
    w.asked = true;
    call("functions/leaderboard", {{"board", w.board}, {"scope", scopeName(w.scope)}},
         [this, key](const HttpResponse& r, const nlohmann::json* j) {
           auto it = wanted_.find(key);
           if (it != wanted_.end()) it->second.asked = false;
           if (j && j->is_object()) {
             Standing s;
             s.top = readEntries(field(*j, "top", nlohmann::json::array()));
             s.around = readEntries(field(*j, "around", nlohmann::json::array()));
             s.players = field(*j, "players", 0LL);
             s.streak = field(*j, "streak", 0LL);
             standings_[key] = std::move(s);
           } else {
             auto answer = nlohmann::json::parse(r.body, nullptr, false);
             // No server: asked again when it is back; the view says OFFLINE meanwhile.
             if (!fromServer(r, answer)) return;
             // Refused (too many calls, a board it does not keep): the view says why, unless
             // it has the board from before.
             if (!standings_.count(key) || !standings_[key].note.empty())
               standings_[key].note = nameFrom(answer, "error", "REFUSED");
           }
           if (it != wanted_.end()) wanted_.erase(it);
           changed_ = true;
         });
  }
}

void OnlineProfile::refreshUnlocks() {
  // Without a session the sign-up fetches them anyway.
  if (!session_.empty()) fetchProfile();
}

// Null until a first answer has come. A refresh overwrites the standing in place, but
// redeemTransferCode() clears the map, so callers should not hold the pointer across frames.
const Standing* OnlineProfile::standing(const std::string& board, BoardScope scope) const {
  auto it = standings_.find(standingKey(board, scope));
  return it == standings_.end() ? nullptr : &it->second;
}

bool OnlineProfile::step() {
  for (auto& [id, r] : http_->take()) {
    auto h = handlers_.find(id);
    if (h == handlers_.end()) continue;
    Handler handler = std::move(h->second);
    handlers_.erase(h);
    const nlohmann::json* result = nullptr;
    nlohmann::json body = nlohmann::json::parse(r.body, nullptr, false);
    if (reached(r, body)) {
      if (r.status >= 200 && r.status < 300 && body.is_object()) {
        // A function's answer is its "result"; signing up answers with the user itself.
        auto res = body.find("result");
        result = res != body.end() ? &*res : &body;
      } else if (body.is_object() && field(body, "code", 0) == invalidSession) {
        // The session has ended: the device secret signs in again.
        session_.clear();
        saveAccount();
      }
    }
    handler(r, result);
  }
  if (now_ < retryAt_) return false;
  if (!confirmed_) {
    if (!askingServer_) askServer();
  } else if (session_.empty()) {
    if (!signingUp_) signUp();
  } else {
    if (!sending_) sendHead();
    if (!askingTickets_ && now_ >= ticketsDueAt_ && static_cast<int>(store_->tickets().size()) < ticketsInHand)
      fetchTickets();
    if (dayWanted_ && !askingDay_) fetchDay();
    sendWanted();
  }
  return true;
}

// Reports a change once: the flag is cleared here, and it also covers changes made during
// settle().
bool OnlineProfile::poll(double nowMs) {
  now_ = nowMs;
  step();
  bool changed = changed_;
  changed_ = false;
  return changed;
}

bool OnlineProfile::busy() const {
  return http_->pending() > 0 || !handlers_.empty() || queued() > 0 || session_.empty() || !wanted_.empty() ||
         dayWanted_;
}

// Measures real time, as the game's clock stands still here. Each step can send the next entry, so
// the loop works through the queue. After a failure the retry wait cannot run out, so nothing more
// is sent and the loop ends.
void OnlineProfile::settle(double maxRealMs) {
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    step();
    if (http_->pending() == 0 && handlers_.empty()) return;
    double spent = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (spent >= maxRealMs) return;
    // A transport that cannot wait (the page) leaves the answers to later frames.
    if (!http_->waitForAnswer(maxRealMs - spent)) return;
  }
}

void OnlineProfile::rename(const std::string& name, Reply done) {
  if (session_.empty() || offline_) return done(false, "OFFLINE");
  call("functions/rename", {{"name", name}}, [this, done](const HttpResponse& r, const nlohmann::json* j) {
    if (j && j->is_object()) {
      name_ = nameFrom(*j, "name", name_);
      saveAccount();
      changed_ = true;
      return done(true, name_);
    }
    auto body = nlohmann::json::parse(r.body, nullptr, false);
    done(false, body.is_object() ? nameFrom(body, "error", "REFUSED") : std::string("OFFLINE"));
  });
}

void OnlineProfile::makeTransferCode(Reply done) {
  if (session_.empty() || offline_) return done(false, "OFFLINE");
  call("functions/transferCode", nlohmann::json::object(), [done](const HttpResponse&, const nlohmann::json* j) {
    if (j && j->is_object() && j->contains("code") && (*j)["code"].is_string()) return done(true, (*j)["code"]);
    done(false, "NO CODE");
  });
}

void OnlineProfile::redeemTransferCode(const std::string& code, Reply done) {
  if (offline_) return done(false, "OFFLINE");
  call("functions/redeemTransfer", {{"code", code}}, [this, done](const HttpResponse& r, const nlohmann::json* j) {
    if (j && j->is_object() && j->contains("sessionToken")) {
      session_ = field(*j, "sessionToken", std::string());
      name_ = nameFrom(*j, "name", name_);
      serverUnlocked_.clear();
      dropTickets();
      day_.reset();
      dayDueAt_ = 0;
      if (auto u = j->find("unlocked"); u != j->end() && u->is_object())
        for (const auto& [id, t] : u->items())
          if (t.is_number()) serverUnlocked_[id] = t.get<double>();
      standings_.clear();
      saveAccount();
      changed_ = true;
      return done(true, name_);
    }
    auto body = nlohmann::json::parse(r.body, nullptr, false);
    done(false, body.is_object() ? nameFrom(body, "error", "REFUSED") : std::string("OFFLINE"));
  });
}

void OnlineProfile::fetchRound(const std::string& id, Reply done) {
  if (session_.empty() || offline_) return done(false, "OFFLINE");
  call("functions/round", {{"id", id}}, [done](const HttpResponse& r, const nlohmann::json* j) {
    if (j && j->is_object() && j->contains("record") && (*j)["record"].is_string()) return done(true, (*j)["record"]);
    auto body = nlohmann::json::parse(r.body, nullptr, false);
    done(false, body.is_object() ? nameFrom(body, "error", "REFUSED") : std::string("OFFLINE"));
  });
}

}  // namespace engine::online
