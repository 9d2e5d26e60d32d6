#pragma once
/// JSON tables saved as files in the app's documents folder. Saving is atomic: the table goes to
/// a temporary file in the same folder, is flushed to disk and renamed over the old file, so an
/// interrupted save leaves the old file or the new one, never a torn one.

#include <nlohmann/json.hpp>
#include <string>

namespace engine {

class JsonStore {
 public:
  /// Uses folder (created if missing) for every file.
  explicit JsonStore(std::string folder);

  struct Loaded {
    enum class Status { Missing, Loaded, Unreadable } status = Status::Missing;
    nlohmann::json value;  ///< the decoded JSON when Loaded
    std::string error;     ///< why, when Unreadable
  };
  /// Reads and decodes a file of the folder.
  Loaded load(const std::string& name) const;
  /// Writes value to a file of the folder, atomically; on failure returns false and says why.
  bool save(const std::string& name, const nlohmann::json& value, std::string* error = nullptr) const;
  /// Renames a file to name + suffix, replacing an older one; false on failure.
  bool setAside(const std::string& name, const std::string& suffix, std::string* error = nullptr) const;

  /// The full path of a file of the folder.
  std::string path(const std::string& name) const;
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
};

}  // namespace engine
