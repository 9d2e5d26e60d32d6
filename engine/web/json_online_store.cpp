#include "engine/web/json_online_store.h"

#include <algorithm>
#include <ostream>

namespace engine::web {

JsonOnlineStore::JsonOnlineStore(JsonStore& store, std::string url, std::ostream& warnings)
    : store_(store), url_(std::move(url)), warnings_(warnings) {
  JsonStore::Loaded loaded = store_.load(fileName);
  if (loaded.status != JsonStore::Loaded::Status::Loaded || !loaded.value.is_object()) return;
  others_ = loaded.value;
  auto mine = others_.find(url_);
  if (mine == others_.end() || !mine->is_object()) return;
  const nlohmann::json& m = *mine;
  auto text = [](const nlohmann::json& j, const char* k) {
    auto it = j.find(k);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  account_ = {text(m, "device"), text(m, "session"), text(m, "name")};
  if (auto q = m.find("queue"); q != m.end() && q->is_array())
    for (const auto& e : *q) {
      if (!e.is_object() || !e.contains("value") || !e["value"].is_number_integer()) continue;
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
  others_.erase(url_);
}

bool JsonOnlineStore::save() {
  nlohmann::json all = others_;
  nlohmann::json queue = nlohmann::json::array();
  for (const auto& c : queue_) {
    nlohmann::json e = {{"kind", c.kind}, {"target", c.target}, {"value", c.value}, {"key", c.key}};
    if (!c.record.empty()) e["record"] = c.record;
    queue.push_back(std::move(e));
  }
  nlohmann::json tickets = nlohmann::json::array();
  for (const Ticket& t : tickets_) tickets.push_back({{"id", t.id}, {"seed", t.seed}, {"expires", t.expiresAtMs}});
  all[url_] = {{"device", account_.device}, {"session", account_.session}, {"name", account_.name}, {"queue", queue},
               {"tickets", tickets}};
  std::string error;
  if (store_.save(fileName, all, &error)) return true;
  warnings_ << "dolve: " << error << "\n";
  return false;
}

bool JsonOnlineStore::saveAccount(const online::Account& account) {
  account_ = account;
  return save();
}

bool JsonOnlineStore::add(const online::QueuedCall& call) {
  queue_.push_back(call);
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
  if (std::any_of(tickets_.begin(), tickets_.end(), [&](const Ticket& t) { return t.id == ticket.id; })) return true;
  tickets_.push_back(ticket);
  return save();
}

void JsonOnlineStore::dropTicket(const std::string& id) {
  std::erase_if(tickets_, [&id](const Ticket& t) { return t.id == id; });
  save();
}

}  // namespace engine::web
