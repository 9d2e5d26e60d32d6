#include "engine/events.h"

namespace engine {

void EventLog::record(const std::string& type, nlohmann::json fields) {
  if (!enabled_) return;
  nlohmann::json e = fields.is_object() ? std::move(fields) : nlohmann::json::object();
  // The time and type always win over fields of the same names.
  e["t"] = clock_.now();
  e["type"] = type;
  events_.push_back(std::move(e));
}

std::vector<nlohmann::json> EventLog::ofType(const std::string& type) const {
  std::vector<nlohmann::json> out;
  for (auto& e : events_)
    if (e["type"] == type) out.push_back(e);
  return out;
}

}  // namespace engine
