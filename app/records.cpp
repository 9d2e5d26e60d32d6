#include "app/records.h"

#include <cmath>
#include <limits>
#include <variant>

namespace dolve {

namespace {

// Every key of the file in order, with where it lives in Records and, for a number, the
// largest value that makes sense (none is below 0).
struct Key {
  const char* name;
  std::variant<int Records::*, bool Records::*> field;
  int max = maxCount;
};

// The modes' own keys (Records::bests and played) come before and after these, as the modes
// name them.
const Key keys[] = {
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
    {"paintItems", &Records::paintItems, maxStock},
    {"extendItems", &Records::extendItems, maxStock},
    {"gamesPlayed", &Records::gamesPlayed},
    {"ratingEnabled", &Records::ratingEnabled},
    {"soundEnabled", &Records::soundEnabled},
    {"vibrateEnabled", &Records::vibrateEnabled},
    {"tutorialComplete", &Records::tutorialComplete},
    {"shared", &Records::shared},
};

// A whole number from lo to hi, written as an integer or as a float without a fraction.
std::optional<int> wholeNumber(const nlohmann::json& v, int lo, int hi) {
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    if (lo > 0 && u < static_cast<std::uint64_t>(lo)) return std::nullopt;
    if (u > static_cast<std::uint64_t>(hi)) return std::nullopt;
    return static_cast<int>(u);
  }
  if (v.is_number_integer()) {
    auto i = v.get<std::int64_t>();
    if (i < lo || i > hi) return std::nullopt;
    return static_cast<int>(i);
  }
  if (v.is_number_float()) {
    // Compared as a double before any conversion: casting one beyond int is undefined.
    double d = v.get<double>();
    if (!std::isfinite(d) || d != std::floor(d) || d < lo || d > hi) return std::nullopt;
    return static_cast<int>(d);
  }
  return std::nullopt;
}

// True when the field holds what a fresh Records holds.
bool isDefault(const Records& r, const Key& k) {
  static const Records defaults;
  if (auto* num = std::get_if<int Records::*>(&k.field)) return r.*(*num) == defaults.*(*num);
  auto flag = std::get<bool Records::*>(k.field);
  return r.*flag == defaults.*flag;
}

}  // namespace

Records recordsFromJson(const nlohmann::json& table, const std::vector<ModeKeys>& modes) {
  Records r;
  for (const ModeKeys& m : modes) r.bests[m.best] = 0, r.played[m.played] = false;
  if (!table.is_object()) return r;
  for (auto& [name, value] : table.items()) {
    if (name == "version") {
      // Any number is a version, whole or not (12.5 is below 13); anything else is none.
      if (value.is_number()) r.version = value.get<double>();
      continue;
    }
    if (name == "round") {
      // Whether it can be carried on is for the reader of kept rounds to say.
      r.round = value;
      continue;
    }
    if (auto best = r.bests.find(name); best != r.bests.end()) {
      if (auto n = wholeNumber(value, 0, maxCount))
        best->second = *n;
      else
        r.kept[name] = value;
      continue;
    }
    if (auto played = r.played.find(name); played != r.played.end()) {
      if (value.is_boolean())
        played->second = value.get<bool>();
      else
        r.kept[name] = value;
      continue;
    }
    const Key* key = nullptr;
    for (const Key& k : keys)
      if (name == k.name) key = &k;
    if (!key) {
      r.unknown[name] = value;
      continue;
    }
    bool used = false;
    if (auto* num = std::get_if<int Records::*>(&key->field)) {
      if (auto n = wholeNumber(value, 0, key->max)) r.*(*num) = *n, used = true;
    } else if (value.is_boolean()) {
      r.*std::get<bool Records::*>(key->field) = value.get<bool>(), used = true;
    }
    if (!used) r.kept[name] = value;
  }
  return r;
}

nlohmann::json recordsToJson(const Records& r) {
  nlohmann::json out = r.unknown.is_object() ? r.unknown : nlohmann::json::object();
  // A kept value stands in for a mode's key that still holds its default, as for the others.
  for (auto& [name, best] : r.bests) out[name] = best == 0 && r.kept.contains(name) ? r.kept[name] : nlohmann::json(best);
  for (auto& [name, played] : r.played)
    out[name] = !played && r.kept.contains(name) ? r.kept[name] : nlohmann::json(played);
  for (const Key& k : keys) {
    if (r.kept.contains(k.name) && isDefault(r, k))
      out[k.name] = r.kept[k.name];
    else if (auto* num = std::get_if<int Records::*>(&k.field))
      out[k.name] = r.*(*num);
    else
      out[k.name] = r.*std::get<bool Records::*>(k.field);
  }
  if (r.round) out["round"] = *r.round;
  if (r.version) {
    // Written as the whole number it nearly always is (17), not as 17.0.
    double v = *r.version;
    if (v == std::floor(v) && std::abs(v) < 1e15)
      out["version"] = static_cast<std::int64_t>(v);
    else
      out["version"] = v;
  }
  return out;
}

void forgetChangedKept(Records& r) {
  for (auto& [name, best] : r.bests)
    if (best != 0) r.kept.erase(name);
  for (const Key& k : keys)
    if (!isDefault(r, k)) r.kept.erase(k.name);
  for (auto& [name, played] : r.played)
    if (played) r.kept.erase(name);
}

std::vector<std::string> keptKeys(const Records& r) {
  std::vector<std::string> out;
  for (auto& [name, best] : r.bests)
    if (r.kept.contains(name)) out.push_back(name);
  for (const Key& k : keys)
    if (r.kept.contains(k.name)) out.push_back(k.name);
  for (auto& [name, played] : r.played)
    if (r.kept.contains(name)) out.push_back(name);
  return out;
}

void upgradeRecords(Records& r) {
  if (!r.version || *r.version >= 13) return;
  r.extendItems = raisedStock(r.extendItems, int(r.score100) + int(r.score200) + int(r.score300));
  r.paintItems = raisedStock(r.paintItems, int(r.combo5) + int(r.combo10) + int(r.combo15));
}

}  // namespace dolve
