#pragma once
/// The analytics logger: every event, with its name, parameters and clock time, is appended as
/// one JSON line to analytics.jsonl in the documents folder. The file keeps the newest events:
/// once it passes its cap the oldest half is dropped. Failures are silent by design: the game
/// never depends on analytics.

#include <nlohmann/json.hpp>
#include <string>

#include "engine/clock.h"
#include "engine/events.h"

namespace engine {

class Analytics {
 public:
  /// The file's cap: about 850 rounds of events.
  static constexpr std::size_t defaultCapBytes = 256 * 1024;

  Analytics(std::string folder, const Clock& clock, EventLog& log, std::size_t capBytes = defaultCapBytes);
  /// Starts the logger with the application key of the platform (may be empty).
  void init(const std::string& appKey);
  /// Logs an event; params is a JSON object (empty for none).
  void log(const std::string& name, const nlohmann::json& params = nlohmann::json::object());
  /// True once init has run.
  bool started() const { return started_; }
  /// The file the events go to.
  const std::string& file() const { return file_; }

 private:
  /// Rewrites the file with only its newest lines, at most half the cap.
  void keepNewest();
  /// The file, opened to append to; -1 when it cannot be.
  int openForAppend() const;

  std::string file_;
  const Clock& clock_;
  EventLog& log_;
  std::size_t capBytes_;
  bool started_ = false;
};

}  // namespace engine
