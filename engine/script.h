#pragma once
/// The headless script: one command a line, run as it arrives, so that a test or another
/// program can drive the game step by step. Coordinates are content units, times ms.
///   wait MS | down X Y | move X Y | up X Y | cancel | tap X Y | drag X1 Y1 X2 Y2 [MS]
///   key NAME | alert N | share sent|cancelled | services online|offline | size W H | shot PATH | dump PATH|- | quit
/// Empty lines and lines starting with # are skipped.

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>

#include "engine/storage.h"
#include "engine/text_out.h"
#include "engine/types.h"

namespace engine {

class Engine;

class ScriptRunner {
 public:
  /// shot writes a screenshot to a path and returns an error text, empty on success.
  using Screenshot = std::function<std::string(const std::string& path)>;
  /// Writes bytes to a file and returns an error text, empty on success.
  using WriteFile = std::function<std::string(const std::string& path, const std::string& bytes)>;

  /// The longest line read; a longer one stops the run.
  static constexpr std::size_t maxLineBytes = 8192;
  /// The longest wait: a day of clock time.
  static constexpr double maxWaitMs = 86'400'000;
  /// The longest "services sync" waits for the server, ms of real time.
  static constexpr double syncMs = 15000;
  /// The largest coordinate or time a line may hold.
  static constexpr double maxNumber = 1e9;

  /// out hears what "dump -" writes.
  ScriptRunner(Engine& engine, Screenshot shot, TextOut out)
      : engine_(engine), shot_(std::move(shot)), out_(std::move(out)) {}

  struct Result {
    bool ok = true;
    bool quit = false;
    std::string error;
  };
  /// Runs one line.
  Result run(const std::string& line);
  /// Runs every line of in; returns 0, or 2 after reporting the first line that can't be run.
  /// A byte-order mark before the first line is skipped.
  int runAll(std::istream& in, const std::string& sourceName, std::ostream& err);

  /// Makes the screen show a visible content area of the given size (the "size" command) and
  /// returns an error text, empty on success.
  using Resize = std::function<std::string(Size content)>;
  void setResizer(Resize resize) { resize_ = std::move(resize); }

  /// Where "dump PATH" writes (files, unless replaced).
  void setFileWriter(WriteFile write) { writeFile_ = std::move(write); }
  /// Lowers the longest wait, for runs that must stay short.
  void setMaxWait(double ms) { maxWait_ = ms; }

 private:
  void frame();
  Engine& engine_;
  Screenshot shot_;
  TextOut out_;
  WriteFile writeFile_ = writeFile;
  Resize resize_;
  double maxWait_ = maxWaitMs;
};

}  // namespace engine
