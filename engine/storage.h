#pragma once
/// JSON tables saved as files in the app's documents folder. Saving is atomic: the table goes to
/// a temporary file in the same folder (named for its writer, so two writers never share one),
/// is flushed to disk and renamed over the old file, so an interrupted save leaves the old file
/// or the new one, never a torn one. A folder removed meanwhile is made again by the next save. Loading reads only a
/// regular file of bounded size and nesting, since the folder is outside the game's control.

#include <cstddef>
#include <functional>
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
  /// The temporary file the next save of name in this process writes first:
  /// name.tmp.<process id>-<count>.
  std::string nextTemporaryPath(const std::string& name) const;
  /// True for a name that save() gives its temporary files.
  static bool isTemporaryName(std::string_view fileName);
  /// The first of name + suffix, name + suffix + ".1", and so on up to maxCopies names that
  /// is free; the last when all are taken.
  std::string asideName(const std::string& name, const std::string& suffix, int maxCopies) const;
  /// Renames a file to the first free one of name + suffix, name + suffix + ".1", and so on, up
  /// to maxCopies names; when all are taken it replaces the last. keptAs receives the new path.
  bool setAside(const std::string& name, const std::string& suffix, int maxCopies, std::string* keptAs = nullptr,
                std::string* error = nullptr) const;

  /// Removes a file of the folder; a file that is not there counts as removed.
  bool remove(const std::string& name, std::string* error = nullptr) const;

  /// Asked before each change of the folder (a save, a removal, a file set aside) with the
  /// file's name; false makes that change fail as a full disk would. Tests use it to stop or
  /// fail the writes one at a time.
  using Gate = std::function<bool(const std::string& name)>;
  void setGate(Gate gate) { gate_ = std::move(gate); }

  /// The full path of a file of the folder.
  std::string path(const std::string& name) const;
  const std::string& folder() const { return folder_; }

 private:
  /// False when the gate refuses a change of name (error then says so).
  bool passes(const std::string& name, std::string* error) const;

  std::string folder_;
  Limits limits_;
  Gate gate_;
};

/// Holds a documents folder for this process alone, so that two running copies of the game never
/// write over each other's progress: an OS lock (flock) on the folder's lock file, which the
/// system lets go of when the process ends, however it ends. The holder writes its process id
/// into the file, for the message of a copy that finds it taken. Taking the folder also removes
/// the temporary files that a killed writer left in it. A folder removed while the game runs
/// takes the lock file with it; whoever makes the folder again calls folderMadeAgain, so the
/// lock is held on the new folder too before anything is written there.
class FolderLock {
 public:
  enum class Status {
    Held,     ///< this process owns the folder until the lock is destroyed
    Taken,    ///< another process holds it
    Unusable  ///< no lock could be made (the folder cannot be written); nothing is held
  };
  static constexpr const char* fileName = "dolve.lock";

  /// Tries once, without waiting.
  explicit FolderLock(const std::string& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  Status status() const { return status_; }
  /// When Taken: the holder's process id as it wrote it (empty if unknown); when Unusable: why.
  const std::string& detail() const { return detail_; }

  /// Takes the lock file of folder again for every lock this process holds on it whose file is
  /// gone (the folder removed and made again). A lock is the process's, so this reaches them
  /// all, wherever in the process the folder was made.
  static void folderMadeAgain(const std::string& folder);

 private:
  /// Takes the folder's name for this process, machine-wide; Taken when another holds it.
  void takeName();
  /// Opens and locks the lock file; sweep removes killed writers' temporary files too.
  void take(bool sweep);
  /// Takes the lock again if its file is no longer the folder's.
  void renew();

  std::string folder_;
  int fd_ = -1;
  int name_ = -1;  ///< the socket that holds the folder's name
  Status status_ = Status::Unusable;
  std::string detail_;
};

/// Writes bytes to path, replacing what was there (not atomically: for screenshots, dumps and
/// the like). Returns an error text, empty when every byte reached the file.
std::string writeFile(const std::string& path, std::string_view bytes);

}  // namespace engine
