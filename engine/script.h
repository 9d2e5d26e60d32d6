#pragma once
/// The headless script: one command a line, run as it arrives, so that a test or another
/// program can drive the game step by step. Coordinates are content units, times ms.
///   wait MS | down X Y | move X Y | up X Y | tap X Y | drag X1 Y1 X2 Y2 [MS]
///   alert N | share sent|cancelled | services online|offline | shot PATH | dump PATH|- | quit
/// Empty lines and lines starting with # are skipped.

#include <functional>
#include <iosfwd>
#include <string>

namespace engine {

class Engine;

class ScriptRunner {
 public:
  /// shot writes a screenshot to a path and returns an error text, empty on success.
  using Screenshot = std::function<std::string(const std::string& path)>;

  ScriptRunner(Engine& engine, Screenshot shot, std::ostream& out)
      : engine_(engine), shot_(std::move(shot)), out_(out) {}

  struct Result {
    bool ok = true;
    bool quit = false;
    std::string error;
  };
  /// Runs one line.
  Result run(const std::string& line);
  /// Runs every line of in; returns 0, or 2 after reporting the first line that can't be run.
  int runAll(std::istream& in, const std::string& sourceName, std::ostream& err);

 private:
  void frame();
  Engine& engine_;
  Screenshot shot_;
  std::ostream& out_;
};

}  // namespace engine
