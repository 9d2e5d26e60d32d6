// The online queue in services.db: a score waits there with its round's record until the server
// has it, across launches, and a queue kept before scores had records still opens.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sstream>

#include "engine/online/sqlite_store.h"
#include "tests/support/temp_dir.h"

namespace {

using engine::online::QueuedCall;
using engine::online::SqliteOnlineStore;

// Queued rows belong to a server address, so this must equal the address in the hand-written
// INSERT below, or the old row would not be found.
const std::string url = "http://127.0.0.1:1/parse";

// Kind and board are the same for every score here; the tests tell entries apart by value, key and
// record.
QueuedCall score(long long value, const std::string& key, const std::string& record) {
  QueuedCall c;
  c.kind = "score", c.target = "B1", c.value = value, c.key = key, c.record = record;
  return c;
}

TEST(OnlineQueue, AScoreWaitsWithItsRecordAcrossLaunches) {
  testing_support::TempDir dir;
  std::ostringstream warnings;
  std::string record(3000, 'x');  // a long round's record, as text
  {
    SqliteOnlineStore store(dir.path(), url, warnings);
    ASSERT_TRUE(store.usable());
    ASSERT_TRUE(store.add(score(120, "key-1", record)));
    ASSERT_TRUE(store.add(score(7, "key-2", "")));
  }
  // Opened only after the block above has destroyed the first store, so what it finds must have
  // come from the file.
  SqliteOnlineStore again(dir.path(), url, warnings);
  ASSERT_EQ(again.size(), 2);
  auto head = again.head();
  ASSERT_TRUE(head);
  EXPECT_EQ(head->value, 120);
  EXPECT_EQ(head->key, "key-1");
  EXPECT_EQ(head->record, record);
  again.drop(head->seq);
  // With key-1 dropped the head is key-2, whose empty record must come back empty and not as the
  // long one before it.
  EXPECT_EQ(again.head()->record, "");
  EXPECT_EQ(warnings.str(), "");
}

TEST(OnlineQueue, AQueueKeptBeforeRecordsOpensAndTakesThem) {
  testing_support::TempDir dir;
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.file("services.db").c_str(), &db), SQLITE_OK);
    // The table as it was without a record column, holding one unlock. The store must open it,
    // take new entries with records and keep the old row.
    const char* old = R"sql(
      CREATE TABLE online_queue (seq INTEGER PRIMARY KEY AUTOINCREMENT,
        server TEXT NOT NULL, kind TEXT NOT NULL, target TEXT NOT NULL, value INTEGER NOT NULL, key TEXT NOT NULL);
      INSERT INTO online_queue (server, kind, target, value, key)
        VALUES ('http://127.0.0.1:1/parse', 'unlock', 'A1', 0, 'old-key');
    )sql";
    ASSERT_EQ(sqlite3_exec(db, old, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  std::ostringstream warnings;
  SqliteOnlineStore store(dir.path(), url, warnings);
  ASSERT_TRUE(store.usable()) << warnings.str();
  ASSERT_TRUE(store.add(score(50, "new-key", "the-record")));
  auto head = store.head();
  ASSERT_TRUE(head);
  // The old row has the lower seq, so it stays ahead of the new score, and its lacking record
  // reads as an empty string.
  EXPECT_EQ(head->key, "old-key");
  EXPECT_EQ(head->record, "");
  store.drop(head->seq);
  EXPECT_EQ(store.head()->record, "the-record");
}

}  // namespace
