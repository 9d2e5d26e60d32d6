#include "engine/local/sqlite_profile.h"

#include <sqlite3.h>

#include <filesystem>
#include <ostream>

namespace engine {

namespace {

const char* schema = R"sql(
  CREATE TABLE IF NOT EXISTS player (id INTEGER PRIMARY KEY CHECK (id = 1), name TEXT NOT NULL);
  CREATE TABLE IF NOT EXISTS achievements (id TEXT PRIMARY KEY, unlocked_ms REAL NOT NULL);
  CREATE TABLE IF NOT EXISTS scores (
    seq INTEGER PRIMARY KEY AUTOINCREMENT,
    board TEXT NOT NULL,
    value INTEGER NOT NULL,
    time_ms REAL NOT NULL);
  CREATE INDEX IF NOT EXISTS scores_by_board ON scores (board, value DESC, seq);
)sql";

// One prepared statement, finalised when it goes out of scope.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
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

}  // namespace

SqliteProfile::SqliteProfile(const std::string& folder, std::string playerName, std::ostream& warnings)
    : path_((std::filesystem::path(folder) / "services.db").string()),
      player_(std::move(playerName)),
      warnings_(warnings) {
  std::string error;
  Opened result = open(&error);
  if (result == Opened::NotADatabase) {
    // Kept for whoever wants to look at it, with its log, under a name SQLite still pairs up.
    std::error_code ec;
    std::filesystem::rename(path_, path_ + ".bad", ec);
    if (!ec) {
      std::filesystem::rename(path_ + "-wal", path_ + ".bad-wal", ec);
      std::filesystem::remove(path_ + "-shm", ec);
      warnings_ << "dolve: " << path_ << " is not a game-services database (" << error << "); kept it as " << path_
                << ".bad and started a fresh profile\n";
      result = open(&error);
    } else {
      error = "cannot move it aside: " + ec.message();
      result = Opened::Unwritable;
    }
  }
  if (result != Opened::Ok)
    warnings_ << "dolve: cannot use the game-services profile " << path_ << " (" << error
              << "); leaderboards and achievements are unavailable\n";
}

SqliteProfile::~SqliteProfile() { close(); }

void SqliteProfile::close() {
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

SqliteProfile::Opened SqliteProfile::open(std::string* error) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  auto fail = [&](int code) {
    *error = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    sqlite3_close(db);
    return isNotADatabase(code) ? Opened::NotADatabase : Opened::Unwritable;
  };
  if (rc != SQLITE_OK) return fail(rc);
  sqlite3_extended_result_codes(db, 1);
  // A file with a good header can still be damaged inside.
  {
    Statement check(db, "PRAGMA quick_check");
    if (!check) return fail(sqlite3_errcode(db));
    rc = sqlite3_step(check.get());
    if (rc != SQLITE_ROW) return fail(rc);
    std::string verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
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
  db_ = db;
  return Opened::Ok;
}

bool SqliteProfile::write(const char* sql, const std::string& text, long long number, double timeMs) {
  if (!db_) return false;
  // A single statement outside a transaction is its own transaction.
  Statement s(db_, sql);
  if (!s) return false;
  sqlite3_bind_text(s.get(), 1, text.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_double(s.get(), 2, timeMs);
  sqlite3_bind_int64(s.get(), 3, number);
  return sqlite3_step(s.get()) == SQLITE_DONE;
}

bool SqliteProfile::addScore(const std::string& board, long long value, double timeMs) {
  if (!write("INSERT INTO scores (board, time_ms, value) VALUES (?1, ?2, ?3)", board, value, timeMs)) return false;
  // The views read a board's best and mark its latest submission, so the latest stays even when
  // it is not among the best: without it an older row would be taken for the latest.
  write(
      "DELETE FROM scores WHERE board = ?1 AND seq <> (SELECT MAX(seq) FROM scores WHERE board = ?1) AND seq NOT IN "
      "(SELECT seq FROM scores WHERE board = ?1 ORDER BY value DESC, seq ASC LIMIT ?3)",
      board, keptScores, 0);
  return true;
}

bool SqliteProfile::unlock(const std::string& id, double timeMs) {
  return write("INSERT OR IGNORE INTO achievements (id, unlocked_ms) VALUES (?1, ?2)", id, 0, timeMs);
}

std::vector<ScoreEntry> SqliteProfile::best(const std::string& board, int n) const {
  std::vector<ScoreEntry> out;
  if (!db_ || n <= 0) return out;
  Statement s(db_,
              "SELECT value, time_ms, seq = (SELECT MAX(seq) FROM scores WHERE board = ?1) FROM scores "
              "WHERE board = ?1 ORDER BY value DESC, seq ASC LIMIT ?2");
  if (!s) return out;
  sqlite3_bind_text(s.get(), 1, board.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int(s.get(), 2, n);
  while (sqlite3_step(s.get()) == SQLITE_ROW)
    out.push_back({player_, sqlite3_column_int64(s.get(), 0), sqlite3_column_double(s.get(), 1),
                   sqlite3_column_int(s.get(), 2) != 0});
  return out;
}

std::map<std::string, double> SqliteProfile::unlocked() const {
  std::map<std::string, double> out;
  if (!db_) return out;
  Statement s(db_, "SELECT id, unlocked_ms FROM achievements");
  if (!s) return out;
  while (sqlite3_step(s.get()) == SQLITE_ROW)
    out[reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0))] = sqlite3_column_double(s.get(), 1);
  return out;
}

}  // namespace engine
