/*
 * Keeps one server's account, queued calls and tickets in memory, beside the whole JSON document
 * they came from. The constructor picks the entry to use, by the identity last recorded for the
 * address or else by the address itself, and load() unpacks it. Changes go to the in-memory copies
 * first, then save() packs them back into the document and writes it out, so entries of other
 * servers pass through untouched. bindServer() switches entries once the server names itself,
 * carrying over what was gathered under the bare address.
 */
#include "engine/web/json_online_store.h"

#include <algorithm>
#include <utility>

namespace engine::web {

namespace {

// Which server answered at each address; no address or identity is named so.
constexpr const char* serversKey = "servers";

// A missing key and a value that is not a string both read as empty, so a damaged field never
// throws.
std::string text(const nlohmann::json& j, const char* k) {
  auto it = j.find(k);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

JsonOnlineStore::JsonOnlineStore(JsonStore& store, std::string url, TextOut warnings)
    : store_(store), url_(std::move(url)), key_(url_), warnings_(std::move(warnings)) {
  JsonStore::Loaded loaded = store_.load(fileName);
  if (loaded.status != JsonStore::Loaded::Status::Loaded || !loaded.value.is_object()) return;
  all_ = loaded.value;
  if (auto servers = all_.find(serversKey); servers != all_.end() && servers->is_object()) {
    // An address that has answered before starts directly on its server's entry, without waiting
    // for a new answer.
    std::string known = text(*servers, url_.c_str());
    if (!known.empty()) key_ = known;
  }
  load();
}

// Clears first, so a key without an entry leaves an empty account, queue and ticket list rather
// than the previous server's.
void JsonOnlineStore::load() {
  account_ = {};
  queue_.clear();
  tickets_.clear();
  auto mine = all_.find(key_);
  if (mine == all_.end() || !mine->is_object()) return;
  const nlohmann::json& m = *mine;
  account_ = {text(m, "device"), text(m, "session"), text(m, "name")};
  if (auto q = m.find("queue"); q != m.end() && q->is_array())
    for (const auto& e : *q) {
      if (!e.is_object() || !e.contains("value") || !e["value"].is_number_integer()) continue;
      // Sequence numbers are not stored; each load hands out fresh ones and the counter never goes
      // back, so a number held from before a server change cannot match another call in drop().
      queue_.push_back({nextSeq_++, text(e, "kind"), text(e, "target"), e["value"].get<long long>(), text(e, "key"),
                        text(e, "record")});
    }
  if (auto t = m.find("tickets"); t != m.end() && t->is_array())
    for (const auto& e : *t) {
      if (!e.is_object() || !e.contains("seed") || !e["seed"].is_number_integer() || !e.contains("expires") ||
          !e["expires"].is_number())
        continue;
      tickets_.push_back({text(e, "id"), e["seed"].get<std::int64_t>(), e["expires"].get<double>()});
    }
}

nlohmann::json JsonOnlineStore::entry() const {
  nlohmann::json queue = nlohmann::json::array();
  for (const auto& c : queue_) {
    nlohmann::json e = {{"kind", c.kind}, {"target", c.target}, {"value", c.value}, {"key", c.key}};
    // Left out when empty; load() reads the absent field back as empty.
    if (!c.record.empty()) e["record"] = c.record;
    queue.push_back(std::move(e));
  }
  nlohmann::json tickets = nlohmann::json::array();
  for (const Ticket& t : tickets_) tickets.push_back({{"id", t.id}, {"seed", t.seed}, {"expires", t.expiresAtMs}});
  return {{"device", account_.device},
          {"session", account_.session},
          {"name", account_.name},
          {"queue", queue},
          {"tickets", tickets}};
}

bool JsonOnlineStore::save() {
  all_[key_] = entry();
  std::string error;
  if (store_.save(fileName, all_, &error)) return true;
  warnings_ << "dolve: " << error << "\n";
  return false;
}

int JsonOnlineStore::bindServer(const std::string& identity) {
  if (identity == key_) return 0;
  // Calls kept for the server that answered here before wait for it; none of them goes here.
  bool adopting = key_ == url_;
  // The calls left behind are already in all_, since each change saves, so moving key_ away loses
  // none of them.
  int left = adopting ? 0 : size();
  std::vector<online::QueuedCall> before;
  std::vector<Ticket> held;
  online::Account made;
  if (adopting) {
    // Kept before this server was known by its identity: it joins that server's.
    before = std::move(queue_);
    made = account_;
    held = std::move(tickets_);
  }
  key_ = identity;
  load();
  // No device stored under the identity means the account made under the address moves there, and
  // the address's own entry goes.
  if (adopting && account_.device.empty()) {
    account_ = made;
    all_.erase(url_);
  } else if (adopting && all_.contains(url_) && all_[url_].is_object()) {
    // The account this server already knows is the one used; the other is kept as it was.
    all_[url_]["queue"] = nlohmann::json::array();
  }
  // Carried calls go behind those already stored and are renumbered: with stored calls 4 and 5,
  // the first carried one becomes 6.
  for (auto& c : before) {
    c.seq = nextSeq_++;
    queue_.push_back(std::move(c));
  }
  for (auto& t : held)
    if (std::none_of(tickets_.begin(), tickets_.end(), [&t](const Ticket& k) { return k.id == t.id; }))
      tickets_.push_back(std::move(t));
  // Indexing a JSON value of another type by key would throw, so anything but an object is
  // replaced first.
  if (!all_.contains(serversKey) || !all_[serversKey].is_object()) all_[serversKey] = nlohmann::json::object();
  all_[serversKey][url_] = identity;
  save();
  return left;
}

bool JsonOnlineStore::saveAccount(const online::Account& account) {
  account_ = account;
  return save();
}

bool JsonOnlineStore::add(const online::QueuedCall& call) {
  queue_.push_back(call);
  // The caller's own seq is overwritten. The call stays queued in memory even when the write fails
  // and false is returned.
  queue_.back().seq = nextSeq_++;
  return save();
}

std::optional<online::QueuedCall> JsonOnlineStore::head() const {
  if (queue_.empty()) return std::nullopt;
  return queue_.front();
}

void JsonOnlineStore::drop(long long seq) {
  std::erase_if(queue_, [seq](const online::QueuedCall& c) { return c.seq == seq; });
  save();
}

bool JsonOnlineStore::addTicket(const Ticket& ticket) {
  // A ticket already held counts as success and causes no write.
  if (std::any_of(tickets_.begin(), tickets_.end(), [&](const Ticket& t) { return t.id == ticket.id; })) return true;
  tickets_.push_back(ticket);
  return save();
}

void JsonOnlineStore::dropTicket(const std::string& id) {
  std::erase_if(tickets_, [&id](const Ticket& t) { return t.id == id; });
  save();
}

}  // namespace engine::web
