#pragma once
/// The local game-services backend: a player profile in SQLite, in services.db in the
/// documents folder. Each write is one transaction in write-ahead-log mode with synchronous
/// NORMAL: a commit survives the process being killed, so a kill loses at most the write under
/// way, and no commit waits for the disk. A file that is not a database is moved aside to
/// services.db.bad (with its log) and a fresh one is made; a folder that can't be written
/// leaves the profile unavailable. Either says so in one line on the warnings stream.

#include <iosfwd>
#include <string>

#include "engine/services_backend.h"

struct sqlite3;

namespace engine {

class SqliteProfile : public ServicesBackend {
 public:
  /// Opens or makes folder/services.db for the player named playerName.
  SqliteProfile(const std::string& folder, std::string playerName, std::ostream& warnings);
  ~SqliteProfile() override;
  SqliteProfile(const SqliteProfile&) = delete;
  SqliteProfile& operator=(const SqliteProfile&) = delete;

  bool available() const override { return db_ != nullptr; }
  std::string playerName() const override { return player_; }
  /// Keeps the board's keptScores best and its latest submission; older, lower ones go.
  bool addScore(const std::string& board, long long value, double timeMs) override;
  bool unlock(const std::string& id, double timeMs) override;
  std::vector<ScoreEntry> best(const std::string& board, int n) const override;
  std::map<std::string, double> unlocked() const override;

  /// The best scores a board keeps, far more than any view shows (ten).
  static constexpr int keptScores = 100;

  /// The database file's path.
  const std::string& path() const { return path_; }

 private:
  enum class Opened { Ok, NotADatabase, Unwritable };
  Opened open(std::string* error);
  void close();
  bool write(const char* sql, const std::string& text, long long number, double timeMs);

  std::string path_;
  std::string player_;
  std::ostream& warnings_;
  sqlite3* db_ = nullptr;
};

}  // namespace engine
