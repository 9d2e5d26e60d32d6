#include "engine/analytics.h"

#include <filesystem>
#include <fstream>

namespace engine {

Analytics::Analytics(std::string folder, const Clock& clock, EventLog& log)
    : file_((std::filesystem::path(folder) / "analytics.jsonl").string()), clock_(clock), log_(log) {}

void Analytics::init(const std::string& appKey) {
  // The key only identifies the app to a real service; it is not written anywhere.
  (void)appKey;
  started_ = true;
}

void Analytics::log(const std::string& name, const nlohmann::json& params) {
  nlohmann::json p = params.is_object() ? params : nlohmann::json::object();
  log_.record("analytics", {{"name", name}, {"params", p}});
  std::ofstream out(file_, std::ios::app);
  if (!out) return;
  out << nlohmann::json{{"name", name}, {"params", p}, {"time", clock_.now()}}.dump() << '\n';
}

}  // namespace engine
