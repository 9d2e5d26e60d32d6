#include "app/records.h"

#include <cmath>
#include <limits>
#include <variant>

namespace dolve {

namespace {

// Every key of the file in order, with where it lives in Records.
struct Key {
  const char* name;
  std::variant<int Records::*, bool Records::*> field;
};

const Key keys[] = {
    {"highscore", &Records::highscore},
    {"timedscore", &Records::timedscore},
    {"speedscore", &Records::speedscore},
    {"firstgame", &Records::firstgame},
    {"score100", &Records::score100},
    {"score200", &Records::score200},
    {"score300", &Records::score300},
    {"combo5", &Records::combo5},
    {"combo10", &Records::combo10},
    {"combo15", &Records::combo15},
    {"games25", &Records::games25},
    {"games50", &Records::games50},
    {"games100", &Records::games100},
    {"paintItems", &Records::paintItems},
    {"extendItems", &Records::extendItems},
    {"gamesPlayed", &Records::gamesPlayed},
    {"ratingEnabled", &Records::ratingEnabled},
    {"soundEnabled", &Records::soundEnabled},
    {"vibrateEnabled", &Records::vibrateEnabled},
    {"tutorialComplete", &Records::tutorialComplete},
    {"shared", &Records::shared},
    {"movesPlayed", &Records::movesPlayed},
    {"timedPlayed", &Records::timedPlayed},
    {"speedPlayed", &Records::speedPlayed},
};

std::optional<int> wholeNumber(const nlohmann::json& v) {
  if (v.is_number_integer()) {
    // Unsigned values above the int range are rejected like any other misfit.
    if (v.is_number_unsigned()) {
      auto u = v.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
      return static_cast<int>(u);
    }
    auto i = v.get<std::int64_t>();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(i);
  }
  if (v.is_number_float()) {
    double d = v.get<double>();
    if (!std::isfinite(d) || d != std::floor(d) || d < std::numeric_limits<int>::min() ||
        d > std::numeric_limits<int>::max())
      return std::nullopt;
    return static_cast<int>(d);
  }
  return std::nullopt;
}

}  // namespace

Records recordsFromJson(const nlohmann::json& table) {
  Records r;
  if (!table.is_object()) return r;
  for (auto& [name, value] : table.items()) {
    bool known = false;
    for (const Key& k : keys) {
      if (name != k.name) continue;
      known = true;
      if (auto* num = std::get_if<int Records::*>(&k.field)) {
        if (auto n = wholeNumber(value)) r.*(*num) = *n;
      } else if (value.is_boolean()) {
        r.*std::get<bool Records::*>(k.field) = value.get<bool>();
      }
    }
    if (name == "version") {
      known = true;
      r.version = wholeNumber(value);
    }
    if (!known) r.unknown[name] = value;
  }
  return r;
}

nlohmann::json recordsToJson(const Records& r) {
  nlohmann::json out = r.unknown.is_object() ? r.unknown : nlohmann::json::object();
  for (const Key& k : keys) {
    if (auto* num = std::get_if<int Records::*>(&k.field))
      out[k.name] = r.*(*num);
    else
      out[k.name] = r.*std::get<bool Records::*>(k.field);
  }
  if (r.version) out["version"] = *r.version;
  return out;
}

void upgradeRecords(Records& r) {
  if (!r.version || *r.version >= 13) return;
  r.extendItems += int(r.score100) + int(r.score200) + int(r.score300);
  r.paintItems += int(r.combo5) + int(r.combo10) + int(r.combo15);
}

}  // namespace dolve
