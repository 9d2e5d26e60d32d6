#pragma once
/// A record of what the game did that a player would notice (sounds, vibrations, scenes opened,
/// popups, analytics, addresses opened), with clock times, for state dumps and tests.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/clock.h"

namespace engine {

class EventLog {
 public:
  explicit EventLog(const Clock& clock) : clock_(clock) {}
  /// Appends {"t": now, "type": type, ...fields}. Does nothing while disabled.
  void record(const std::string& type, nlohmann::json fields = nlohmann::json::object());
  /// The events in order since the start.
  const std::vector<nlohmann::json>& all() const { return events_; }
  /// The events of one type, in order.
  std::vector<nlohmann::json> ofType(const std::string& type) const;
  /// A long windowed session need not keep them: off, record() forgets.
  void setEnabled(bool on) { enabled_ = on; }

 private:
  const Clock& clock_;
  bool enabled_ = true;
  std::vector<nlohmann::json> events_;
};

}  // namespace engine
