/*
 * Keeps an online account, a queue of calls to send and a set of tickets in services.db, each row
 * filed under a server key. That key, key_, starts as the server's url and becomes its identity
 * once bindServer learns it or the constructor finds it from an earlier run; the account, queue
 * and ticket queries follow it. Calls are read with head and stay queued until drop removes them
 * by seq. When the database cannot be opened, db_ stays null and the methods answer with empty
 * results, zero or false.
 */
#include "engine/online/sqlite_store.h"

#include <sqlite3.h>

#include <filesystem>
#include <ostream>

namespace engine::online {

namespace {

// The server columns hold either a url or an identity, whichever key_ was at the time.
// AUTOINCREMENT never hands out a seq twice, so a seq held by a caller cannot come to mean a later
// call.
const char* schema = R"sql(
  CREATE TABLE IF NOT EXISTS online_account (
    server TEXT PRIMARY KEY, device TEXT NOT NULL, session TEXT NOT NULL, name TEXT NOT NULL);
  CREATE TABLE IF NOT EXISTS online_queue (
    seq INTEGER PRIMARY KEY AUTOINCREMENT,
    server TEXT NOT NULL, kind TEXT NOT NULL, target TEXT NOT NULL, value INTEGER NOT NULL, key TEXT NOT NULL,
    record TEXT NOT NULL DEFAULT '');
  CREATE TABLE IF NOT EXISTS online_tickets (
    seq INTEGER PRIMARY KEY AUTOINCREMENT,
    server TEXT NOT NULL, id TEXT NOT NULL, seed INTEGER NOT NULL, expires REAL NOT NULL, UNIQUE (server, id));
  CREATE TABLE IF NOT EXISTS online_server (url TEXT PRIMARY KEY, identity TEXT NOT NULL);
)sql";
// A queue kept before scores travelled with their rounds' records.
const char* addRecord = "ALTER TABLE online_queue ADD COLUMN record TEXT NOT NULL DEFAULT ''";

// CREATE TABLE IF NOT EXISTS leaves an existing table as it is, and SQLite's ADD COLUMN fails on a
// column that is already there, so the columns are looked up first.
bool hasRecordColumn(sqlite3* db) {
  sqlite3_stmt* s = nullptr;
  bool found = false;
  if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info('online_queue')", -1, &s, nullptr) == SQLITE_OK)
    while (sqlite3_step(s) == SQLITE_ROW)
      if (const unsigned char* n = sqlite3_column_text(s, 0);
          n && std::string(reinterpret_cast<const char*>(n)) == "record")
        found = true;
  sqlite3_finalize(s);
  return found;
}

// With a null db or SQL that does not prepare, stmt_ stays null: binds then do nothing, and run
// and row return false, so a whole chain can be written without a check in between.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (db) sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  explicit operator bool() const { return stmt_ != nullptr; }
  sqlite3_stmt* get() const { return stmt_; }
  Statement& text(int i, const std::string& s) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the string may be gone before the step.
    sqlite3_bind_text(stmt_, i, s.c_str(), -1, SQLITE_TRANSIENT);
    return *this;
  }
  Statement& number(int i, long long v) {
    sqlite3_bind_int64(stmt_, i, v);
    return *this;
  }
  bool run() { return stmt_ && sqlite3_step(stmt_) == SQLITE_DONE; }
  bool row() { return stmt_ && sqlite3_step(stmt_) == SQLITE_ROW; }
  // A NULL column reads as an empty string.
  std::string column(int i) {
    const unsigned char* t = sqlite3_column_text(stmt_, i);
    return t ? reinterpret_cast<const char*>(t) : "";
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace

SqliteOnlineStore::SqliteOnlineStore(const std::string& folder, std::string url, std::ostream& warnings)
    : url_(std::move(url)) {
  std::string path = (std::filesystem::path(folder) / "services.db").string();
  // The chain stops at the first failure. SQLite usually gives back a handle even when opening
  // fails, so the message is read from it before it is closed.
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
      sqlite3_busy_timeout(db_, 2000) != SQLITE_OK ||
      sqlite3_exec(db_, schema, nullptr, nullptr, nullptr) != SQLITE_OK ||
      (!hasRecordColumn(db_) && sqlite3_exec(db_, addRecord, nullptr, nullptr, nullptr) != SQLITE_OK)) {
    warnings << "dolve: cannot keep the online queue in " << path << " ("
             << (db_ ? sqlite3_errmsg(db_) : "out of memory") << "); scores made offline will not be sent later\n";
    sqlite3_close(db_);
    db_ = nullptr;
  }
  key_ = url_;
  Statement known(db_, "SELECT identity FROM online_server WHERE url = ?1");
  if (known && known.text(1, url_).row()) key_ = known.column(0);
  // The file holds the account's secret: the player's own, readable by nobody else.
  std::error_code ec;
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::replace, ec);
}

SqliteOnlineStore::~SqliteOnlineStore() {
  if (db_) sqlite3_close(db_);
}

// Returns how many calls stay behind under the previous identity. With three calls queued under A,
// binding B returns 3 and leaves them under A; moving on from the bare url returns 0, since those
// calls come along.
int SqliteOnlineStore::bindServer(const std::string& identity) {
  if (!db_ || identity == key_) return 0;
  // Calls kept for the server that answered here before wait for it; none of them goes here.
  int left = key_ == url_ ? 0 : size();
  // Moved rows and the url's new identity go in together or not at all.
  bool ok = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  // An account already stored under the identity wins over the one under the url, and a ticket
  // whose id exists there already is not moved.
  if (ok && key_ == url_) {
    // Kept before this server was known by its identity (made offline, or by an older game).
    ok =
        Statement(db_,
                  "UPDATE online_account SET server = ?2 WHERE server = ?1 AND NOT EXISTS "
                  "(SELECT 1 FROM online_account WHERE server = ?2)")
            .text(1, url_)
            .text(2, identity)
            .run() &&
        Statement(db_, "UPDATE online_queue SET server = ?2 WHERE server = ?1").text(1, url_).text(2, identity).run() &&
        Statement(db_, "UPDATE OR IGNORE online_tickets SET server = ?2 WHERE server = ?1")
            .text(1, url_)
            .text(2, identity)
            .run();
  }
  ok = ok && Statement(db_,
                       "INSERT INTO online_server (url, identity) VALUES (?1, ?2) "
                       "ON CONFLICT (url) DO UPDATE SET identity = ?2")
                 .text(1, url_)
                 .text(2, identity)
                 .run();
  sqlite3_exec(db_, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
  // Unkept, the run goes on with the identity; the next run learns it again.
  key_ = identity;
  return left;
}

Account SqliteOnlineStore::account() const {
  Account a;
  Statement s(db_, "SELECT device, session, name FROM online_account WHERE server = ?1");
  if (s && s.text(1, key_).row()) a = {s.column(0), s.column(1), s.column(2)};
  return a;
}

bool SqliteOnlineStore::saveAccount(const Account& a) {
  Statement s(db_,
              "INSERT INTO online_account (server, device, session, name) VALUES (?1, ?2, ?3, ?4) "
              "ON CONFLICT (server) DO UPDATE SET device = ?2, session = ?3, name = ?4");
  return s.text(1, key_).text(2, a.device).text(3, a.session).text(4, a.name).run();
}

bool SqliteOnlineStore::add(const QueuedCall& c) {
  Statement s(db_,
              "INSERT INTO online_queue (server, kind, target, value, key, record) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  return s.text(1, key_).text(2, c.kind).text(3, c.target).number(4, c.value).text(5, c.key).text(6, c.record).run();
}

// The oldest call for this server, left in the queue: it comes back each time until drop is given
// its seq.
std::optional<QueuedCall> SqliteOnlineStore::head() const {
  Statement s(db_,
              "SELECT seq, kind, target, value, key, record FROM online_queue WHERE server = ?1 ORDER BY seq LIMIT 1");
  if (!s || !s.text(1, key_).row()) return std::nullopt;
  QueuedCall c;
  c.seq = sqlite3_column_int64(s.get(), 0);
  c.kind = s.column(1), c.target = s.column(2), c.key = s.column(4), c.record = s.column(5);
  c.value = sqlite3_column_int64(s.get(), 3);
  return c;
}

// No server filter is needed, as seq is unique across the whole table.
void SqliteOnlineStore::drop(long long seq) {
  Statement(db_, "DELETE FROM online_queue WHERE seq = ?1").number(1, seq).run();
}

int SqliteOnlineStore::size() const {
  Statement s(db_, "SELECT COUNT(*) FROM online_queue WHERE server = ?1");
  return s && s.text(1, key_).row() ? sqlite3_column_int(s.get(), 0) : 0;
}

std::vector<Ticket> SqliteOnlineStore::tickets() const {
  std::vector<Ticket> out;
  Statement s(db_, "SELECT id, seed, expires FROM online_tickets WHERE server = ?1 ORDER BY seq");
  if (!s) return out;
  s.text(1, key_);
  while (s.row()) out.push_back({s.column(0), sqlite3_column_int64(s.get(), 1), sqlite3_column_double(s.get(), 2)});
  return out;
}

// A ticket already held counts as success: the insert is ignored, and the first seed and expiry
// stay.
bool SqliteOnlineStore::addTicket(const Ticket& t) {
  Statement s(db_, "INSERT OR IGNORE INTO online_tickets (server, id, seed, expires) VALUES (?1, ?2, ?3, ?4)");
  if (!s) return false;
  sqlite3_bind_double(s.get(), 4, t.expiresAtMs);
  return s.text(1, key_).text(2, t.id).number(3, t.seed).run();
}

// Ticket ids are unique only within one server, so the key is part of the match.
void SqliteOnlineStore::dropTicket(const std::string& id) {
  Statement(db_, "DELETE FROM online_tickets WHERE server = ?1 AND id = ?2").text(1, key_).text(2, id).run();
}

}  // namespace engine::online
