#pragma once
/// JSON tables saved as files in the app's documents folder. Saving is atomic: the table goes to
/// a temporary file in the same folder, is flushed to disk and renamed over the old file, so an
/// interrupted save leaves the old file or the new one, never a torn one. Loading reads only a
/// regular file of bounded size and nesting, since the folder is outside the game's control.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace engine {

/// What a file may be and still be loaded.
struct JsonLimits {
  std::size_t maxBytes = 1 << 20;  ///< far above any table the game writes
  int maxDepth = 16;               ///< arrays and objects inside one another
};

class JsonStore {
 public:
  using Limits = JsonLimits;

  /// Uses folder (created if missing) for every file.
  explicit JsonStore(std::string folder, Limits limits = {});

  struct Loaded {
    enum class Status { Missing, Loaded, Unreadable } status = Status::Missing;
    nlohmann::json value;  ///< the decoded JSON when Loaded
    std::string error;     ///< why, when Unreadable
  };
  /// Reads and decodes a file of the folder.
  Loaded load(const std::string& name) const;
  /// Decodes text as a file's content would be: Loaded or Unreadable.
  static Loaded decode(std::string_view text, int maxDepth = Limits{}.maxDepth);
  /// Writes value to a file of the folder, atomically; on failure returns false and says why.
  bool save(const std::string& name, const nlohmann::json& value, std::string* error = nullptr) const;
  /// Renames a file to the first free one of name + suffix, name + suffix + ".1", and so on, up
  /// to maxCopies names; when all are taken it replaces the last. keptAs receives the new path.
  bool setAside(const std::string& name, const std::string& suffix, int maxCopies, std::string* keptAs = nullptr,
                std::string* error = nullptr) const;

  /// Removes a file of the folder; a file that is not there counts as removed.
  bool remove(const std::string& name, std::string* error = nullptr) const;

  /// The full path of a file of the folder.
  std::string path(const std::string& name) const;
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
  Limits limits_;
};

/// Writes bytes to path, replacing what was there (not atomically: for screenshots, dumps and
/// the like). Returns an error text, empty when every byte reached the file.
std::string writeFile(const std::string& path, std::string_view bytes);

}  // namespace engine
