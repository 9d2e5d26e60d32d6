#include "engine/local/sqlite_profile.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <initializer_list>
#include <set>
#include <variant>

#include "engine/storage.h"
#include "engine/utf8.h"

namespace engine {

namespace {

// New files get whole types (STRICT) and no NULLs; files made before keep their looser tables,
// which is why every read below also filters what the game would never have written.
const char* schema = R"sql(
  CREATE TABLE IF NOT EXISTS player (id INTEGER PRIMARY KEY CHECK (id = 1), name TEXT NOT NULL) STRICT;
  CREATE TABLE IF NOT EXISTS achievements (
    id TEXT PRIMARY KEY NOT NULL,
    unlocked_ms REAL NOT NULL CHECK (unlocked_ms BETWEEN 0 AND 253402300799999)) STRICT;
  CREATE TABLE IF NOT EXISTS scores (
    seq INTEGER PRIMARY KEY AUTOINCREMENT,
    board TEXT NOT NULL,
    value INTEGER NOT NULL CHECK (value >= 0),
    time_ms REAL NOT NULL CHECK (time_ms BETWEEN 0 AND 253402300799999)) STRICT;
  CREATE INDEX IF NOT EXISTS scores_by_board ON scores (board, value DESC, seq);
  CREATE TABLE IF NOT EXISTS best_rounds (
    board TEXT PRIMARY KEY NOT NULL,
    value INTEGER NOT NULL CHECK (value >= 0),
    record TEXT NOT NULL) STRICT;
  CREATE TABLE IF NOT EXISTS round_scores (round TEXT PRIMARY KEY NOT NULL, seq INTEGER NOT NULL) STRICT;
)sql";

// A row as the game writes it.
#define GOOD_TIME(column) "typeof(" column ") IN ('integer', 'real') AND " column " BETWEEN 0 AND 253402300799999"
const char* goodScore = "typeof(value) = 'integer' AND value >= 0 AND " GOOD_TIME("time_ms");
const char* goodUnlock = "typeof(id) = 'text' AND " GOOD_TIME("unlocked_ms");
#undef GOOD_TIME

// One prepared statement, finalised when it goes out of scope.
class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql) { sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  explicit operator bool() const { return stmt_ != nullptr; }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

bool isNotADatabase(int code) {
  int primary = code & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

bool isBusy(int code) {
  int primary = code & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool goodTime(double ms) { return std::isfinite(ms) && ms >= 0 && ms <= SqliteProfile::latestTimeMs; }

bool missing(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

}  // namespace

SqliteProfile::SqliteProfile(const std::string& folder, std::string playerName, std::ostream& warnings,
                             int busyTimeoutMs)
    : folder_(folder),
      path_((std::filesystem::path(folder) / "services.db").string()),
      // The system's user name may be in any encoding, or none.
      player_(utf8::clean(playerName)),
      warnings_(warnings),
      busyTimeoutMs_(busyTimeoutMs) {
  usable();
}

SqliteProfile::~SqliteProfile() {
  flush();
  close();
}

void SqliteProfile::close() const {
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

SqliteProfile::Opened SqliteProfile::open(std::string* error) const {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  auto fail = [&](int code) {
    *error = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    sqlite3_close(db);
    if (isNotADatabase(code)) return Opened::NotADatabase;
    return isBusy(code) ? Opened::Busy : Opened::Unwritable;
  };
  if (rc != SQLITE_OK) return fail(rc);
  sqlite3_extended_result_codes(db, 1);
  // Another writer (a tool, a backup) holds the lock for a moment: wait for it, a bounded time.
  sqlite3_busy_timeout(db, busyTimeoutMs_);
  // A file with a good header can still be damaged inside.
  {
    Statement check(db, "PRAGMA quick_check");
    if (!check) return fail(sqlite3_errcode(db));
    rc = sqlite3_step(check.get());
    if (rc != SQLITE_ROW) return fail(rc);
    const unsigned char* text = sqlite3_column_text(check.get(), 0);
    std::string verdict = text ? reinterpret_cast<const char*>(text) : "no answer";
    if (verdict != "ok") {
      *error = "damaged: " + verdict;
      sqlite3_close(db);
      return Opened::NotADatabase;
    }
  }
  const char* setup = "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;";
  if ((rc = sqlite3_exec(db, setup, nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(rc);
  // The schema and the player's name in one transaction: it also proves the folder writable.
  if ((rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(rc);
  if ((rc = sqlite3_exec(db, schema, nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(rc);
  {
    Statement name(db, "INSERT INTO player (id, name) VALUES (1, ?1) ON CONFLICT (id) DO UPDATE SET name = ?1");
    if (!name) return fail(sqlite3_errcode(db));
    sqlite3_bind_text(name.get(), 1, player_.c_str(), -1, SQLITE_TRANSIENT);
    if ((rc = sqlite3_step(name.get())) != SQLITE_DONE) return fail(rc);
  }
  if ((rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(rc);
  struct stat st;
  if (::stat(path_.c_str(), &st) != 0) {
    *error = std::string("it went away at once: ") + std::strerror(errno);
    sqlite3_close(db);
    return Opened::Unwritable;
  }
  device_ = st.st_dev, inode_ = st.st_ino;
  db_ = db;
  return Opened::Ok;
}

SqliteProfile::Opened SqliteProfile::openOrSetAside(std::string* error) const {
  Opened result = open(error);
  if (result != Opened::NotADatabase) return result;
  // Kept for whoever wants to look at it, with its log, under a name SQLite still pairs up. The
  // first copies stay as they are (the oldest is most likely the player's real profile); past
  // the bound the newest takes the last place.
  std::string to;
  for (int i = 0; i < maxSetAside; ++i) {
    to = path_ + ".bad" + (i == 0 ? "" : "." + std::to_string(i));
    if (missing(to)) break;
  }
  std::error_code ec;
  std::filesystem::remove(to + "-wal", ec);
  std::filesystem::rename(path_, to, ec);
  if (ec) {
    *error += "; cannot move it aside: " + ec.message();
    return Opened::Unwritable;
  }
  std::filesystem::rename(path_ + "-wal", to + "-wal", ec);
  std::filesystem::remove(path_ + "-shm", ec);
  warnings_ << "dolve: " << path_ << " is not a game-services database (" << *error << "); kept it as " << to
            << " and started a fresh profile\n";
  return open(error);
}

bool SqliteProfile::usable() const {
  if (db_) {
    struct stat st;
    if (::stat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_) return true;
    // Removed or replaced under the game (the folder deleted, say): the connection would go on
    // writing into a file that nobody will ever read.
    close();
    warnings_ << "dolve: " << path_
              << " was removed while the game ran; a fresh game-services profile takes its place\n";
  }
  std::error_code ec;
  if (std::filesystem::create_directories(folder_, ec)) FolderLock::folderMadeAgain(folder_);
  std::string error;
  lastOpen_ = openOrSetAside(&error);
  if (lastOpen_ == Opened::Ok) return true;
  if (!openWarned_) {
    warnings_ << "dolve: cannot use the game-services profile " << path_ << " (" << error << "); "
              << (lastOpen_ == Opened::Busy ? "scores and achievements are kept in memory and written when it can be"
                                            : "leaderboards and achievements are unavailable until it can be")
              << "\n";
    openWarned_ = true;
  }
  return false;
}

bool SqliteProfile::flush() const {
  if (waiting_.empty()) return usable();
  if (!usable()) return false;
  std::string error;
  auto exec = [&](const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    error = sqlite3_errmsg(db_);
    return false;
  };
  // Runs one statement with its texts and numbers bound in order; false on an error, and
  // constraint tells whether the table refused the row.
  auto run = [&](const char* sql, std::initializer_list<std::variant<std::string, double, long long>> values,
                 bool* constraint = nullptr) {
    Statement st(db_, sql);
    if (!st) {
      error = sqlite3_errmsg(db_);
      return false;
    }
    int i = 0;
    for (const auto& v : values) {
      ++i;
      if (auto* text = std::get_if<std::string>(&v)) sqlite3_bind_text(st.get(), i, text->c_str(), -1, SQLITE_TRANSIENT);
      else if (auto* real = std::get_if<double>(&v)) sqlite3_bind_double(st.get(), i, *real);
      else sqlite3_bind_int64(st.get(), i, std::get<long long>(v));
    }
    int rc = sqlite3_step(st.get());
    if (constraint) *constraint = (rc & 0xff) == SQLITE_CONSTRAINT;
    if (rc == SQLITE_DONE || (constraint && *constraint)) return true;
    error = sqlite3_errmsg(db_);
    return false;
  };
  bool ok = exec("BEGIN IMMEDIATE");
  for (std::size_t i = 0; ok && i < waiting_.size(); ++i) {
    const Write& w = waiting_[i];
    // A row the table refuses never will be kept; it is not held up for ever.
    bool refused = false;
    if (!w.score) {
      ok = run("INSERT OR IGNORE INTO achievements (id, unlocked_ms) VALUES (?1, ?2)", {w.text, w.timeMs}, &refused);
      continue;
    }
    // A round's score is its one row: a round that ends again (carried on after a kill that came
    // before its count was saved) replaces the row of its first end instead of adding one.
    if (!w.round.empty())
      ok = run("DELETE FROM scores WHERE seq IN (SELECT seq FROM round_scores WHERE round = ?1)", {w.round});
    ok = ok && run("INSERT INTO scores (board, time_ms, value) VALUES (?1, ?2, ?3)", {w.text, w.timeMs, w.value},
                   &refused);
    if (ok && !refused && !w.round.empty())
      ok = run("INSERT INTO round_scores (round, seq) VALUES (?1, ?2) ON CONFLICT (round) DO UPDATE SET seq = ?2",
               {w.round, static_cast<long long>(sqlite3_last_insert_rowid(db_))});
  }
  // Each board keeps its keptScores best and its latest submission: the views read a board's
  // best and mark its latest, so the latest stays even when it is not among the best.
  std::set<std::string> boards;
  for (const Write& w : waiting_)
    if (w.score) boards.insert(w.text);
  for (const std::string& board : boards) {
    if (!ok) break;
    Statement prune(db_,
                    "DELETE FROM scores WHERE board = ?1 AND seq <> (SELECT MAX(seq) FROM scores WHERE board = ?1) AND "
                    "seq NOT IN (SELECT seq FROM scores WHERE board = ?1 ORDER BY value DESC, seq ASC LIMIT ?2)");
    if (!prune) {
      error = sqlite3_errmsg(db_);
      ok = false;
      break;
    }
    sqlite3_bind_text(prune.get(), 1, board.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(prune.get(), 2, keptScores);
    if (sqlite3_step(prune.get()) != SQLITE_DONE) {
      error = sqlite3_errmsg(db_);
      ok = false;
    }
  }
  // A round whose row has gone among the pruned is forgotten with it.
  if (ok) ok = exec("DELETE FROM round_scores WHERE seq NOT IN (SELECT seq FROM scores)");
  if (ok) ok = exec("COMMIT");
  if (!ok) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    if (!writeWarned_) {
      warnings_ << "dolve: warning: could not write to the game-services profile " << path_ << " (" << error
                << "); scores and achievements are kept in memory and written as soon as writing works again\n";
      writeWarned_ = true;
    }
    return false;
  }
  waiting_.clear();
  if (writeWarned_ || openWarned_) warnings_ << "dolve: the game-services profile is written again\n";
  writeWarned_ = openWarned_ = false;
  return true;
}

bool SqliteProfile::available() const {
  flush();
  return db_ != nullptr || lastOpen_ == Opened::Busy;
}

bool SqliteProfile::keepOrDrop() {
  if (flush()) return true;
  // Kept while the store is open or merely busy; a store that cannot be made at all (sign-in
  // fails then) keeps nothing.
  if (!db_ && lastOpen_ != Opened::Busy) waiting_.pop_back();
  return false;
}

bool SqliteProfile::addScore(const std::string& board, long long value, double timeMs) {
  return addRecordedScore(board, value, timeMs, {}, {});
}

bool SqliteProfile::addRecordedScore(const std::string& board, long long value, double timeMs,
                                     const std::string& record, const std::string& round) {
  if (value < 0 || !goodTime(timeMs)) return false;
  waiting_.push_back({.score = true, .text = board, .value = value, .timeMs = timeMs, .round = round});
  bool kept = keepOrDrop();
  if (record.empty() || !db_) return kept;
  // Only a higher score replaces the round kept: of equal ones the first stays.
  Statement s(db_,
              "INSERT INTO best_rounds (board, value, record) VALUES (?1, ?2, ?3) ON CONFLICT (board) DO UPDATE SET "
              "value = excluded.value, record = excluded.record WHERE excluded.value > best_rounds.value");
  if (!s) return kept;
  sqlite3_bind_text(s.get(), 1, board.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int64(s.get(), 2, value);
  sqlite3_bind_text(s.get(), 3, record.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_step(s.get());
  return kept;
}

std::string SqliteProfile::bestRecord(const std::string& board) const {
  flush();
  if (!db_) return {};
  Statement s(db_, "SELECT record FROM best_rounds WHERE board = ?1 AND typeof(record) = 'text'");
  if (!s) return {};
  sqlite3_bind_text(s.get(), 1, board.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(s.get()) != SQLITE_ROW) return {};
  return reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
}

bool SqliteProfile::unlock(const std::string& id, double timeMs) {
  if (!goodTime(timeMs)) return false;
  waiting_.push_back({.score = false, .text = id, .timeMs = timeMs, .round = {}});
  return keepOrDrop();
}

std::vector<ScoreEntry> SqliteProfile::best(const std::string& board, int n) const {
  std::vector<ScoreEntry> out;
  if (n <= 0) return out;
  flush();
  if (db_) {
    Statement s(db_, std::string("SELECT value, time_ms, seq = (SELECT MAX(seq) FROM scores WHERE board = ?1 AND ") +
                         goodScore + ") FROM scores WHERE board = ?1 AND " + goodScore +
                         " ORDER BY value DESC, seq ASC LIMIT ?2");
    if (s) {
      sqlite3_bind_text(s.get(), 1, board.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(s.get(), 2, n);
      while (sqlite3_step(s.get()) == SQLITE_ROW)
        out.push_back({player_, sqlite3_column_int64(s.get(), 0), sqlite3_column_double(s.get(), 1),
                       sqlite3_column_int(s.get(), 2) != 0});
    }
  }
  // What waits to be written came after everything in the file; the last of it is the latest.
  const Write* last = nullptr;
  for (const Write& w : waiting_)
    if (w.score && w.text == board) last = &w;
  if (last) {
    for (ScoreEntry& e : out) e.latest = false;
    for (const Write& w : waiting_)
      if (w.score && w.text == board) out.push_back({player_, w.value, w.timeMs, &w == last});
    std::stable_sort(out.begin(), out.end(),
                     [](const ScoreEntry& a, const ScoreEntry& b) { return a.value > b.value; });
    if (out.size() > static_cast<std::size_t>(n)) out.resize(static_cast<std::size_t>(n));
  }
  return out;
}

std::map<std::string, double> SqliteProfile::unlocked() const {
  std::map<std::string, double> out;
  flush();
  if (db_) {
    Statement s(db_, std::string("SELECT id, unlocked_ms FROM achievements WHERE ") + goodUnlock);
    if (s)
      while (sqlite3_step(s.get()) == SQLITE_ROW)
        out[reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0))] = sqlite3_column_double(s.get(), 1);
  }
  for (const Write& w : waiting_)
    if (!w.score) out.emplace(w.text, w.timeMs);
  return out;
}

}  // namespace engine
