#pragma once
/// The local game-services backend: a player profile in SQLite, in services.db in the
/// documents folder. Each write is one transaction in write-ahead-log mode with synchronous
/// NORMAL: a commit survives the process being killed, so a kill loses at most the write under
/// way, and no commit waits for the disk.
///
/// The store waits a bounded time (defaultBusyTimeoutMs) for another writer's lock. A score or unlock
/// that cannot be written (the store busy beyond that, the disk full, the folder gone) is kept
/// in memory, said once on the warnings stream, and written with the next operation that finds
/// the store usable; the views show it meanwhile. A store that could not be opened is opened
/// again at the next operation; a folder removed during the session is made again, with a fresh
/// store. A file that is not a database is moved aside to services.db.bad (then .bad.1 and so on,
/// as the records are) with its log, and a fresh one is made. Rows that the game never writes
/// (a missing id, a score that is not a whole number, a time outside the calendar) are skipped.

#include <iosfwd>
#include <string>
#include <vector>

#include "engine/services_backend.h"

struct sqlite3;

namespace engine {

class SqliteProfile : public ServicesBackend {
 public:
  /// How long an operation waits for another process's lock on the store, ms.
  static constexpr int defaultBusyTimeoutMs = 1500;
  /// How many damaged stores are kept at most.
  static constexpr int maxSetAside = 10;
  /// The latest time a row may carry: the last millisecond of the year 9999.
  static constexpr double latestTimeMs = 253402300799999.0;

  /// Opens or makes folder/services.db for the player named playerName.
  SqliteProfile(const std::string& folder, std::string playerName, std::ostream& warnings,
                int busyTimeoutMs = defaultBusyTimeoutMs);
  /// Makes a last attempt at the writes still waiting.
  ~SqliteProfile() override;
  SqliteProfile(const SqliteProfile&) = delete;
  SqliteProfile& operator=(const SqliteProfile&) = delete;

  /// False only while the store can neither be opened nor is merely busy (a folder that cannot
  /// be written); asking tries to open it again.
  bool available() const override;
  std::string playerName() const override { return player_; }
  /// Keeps the board's keptScores best and its latest submission; older, lower ones go.
  /// True when written to the file now; false when kept to be written later (or refused: a
  /// negative score or a time outside the calendar).
  bool addScore(const std::string& board, long long value, double timeMs) override;
  /// The score (a round's id keeps the round to one row), and its round's record when it beats
  /// the board's best round kept.
  bool addRecordedScore(const std::string& board, long long value, double timeMs, const std::string& record,
                        const std::string& round) override;
  std::string bestRecord(const std::string& board) const override;
  bool unlock(const std::string& id, double timeMs) override;
  std::vector<ScoreEntry> best(const std::string& board, int n) const override;
  std::map<std::string, double> unlocked() const override;

  /// The best scores a board keeps, far more than any view shows (ten).
  static constexpr int keptScores = 100;

  /// The database file's path.
  const std::string& path() const { return path_; }
  /// How many writes wait for the store.
  std::size_t waiting() const { return waiting_.size(); }

 private:
  enum class Opened { Ok, NotADatabase, Busy, Unwritable };
  struct Write {
    bool score = false;  // else an unlock
    std::string text;    // the board or the achievement
    long long value = 0;
    double timeMs = 0;
    std::string round;  // the id of the round that made the score; empty for none
  };

  Opened open(std::string* error) const;
  Opened openOrSetAside(std::string* error) const;
  // Open, on the file that is at the path now; says once when it cannot be.
  bool usable() const;
  // Writes what waits, oldest first, in one transaction; says once when it starts and stops failing.
  bool flush() const;
  void close() const;
  // After a write joined the queue: true when it reached the file.
  bool keepOrDrop();

  std::string folder_, path_;
  std::string player_;
  std::ostream& warnings_;
  int busyTimeoutMs_;
  // The connection and what waits for it change on reads too: a read may reopen the store and
  // write what waited.
  mutable sqlite3* db_ = nullptr;
  mutable Opened lastOpen_ = Opened::Ok;
  mutable bool openWarned_ = false, writeWarned_ = false;
  mutable unsigned long long device_ = 0, inode_ = 0;  // the file the connection is on
  mutable std::vector<Write> waiting_;
};

}  // namespace engine
