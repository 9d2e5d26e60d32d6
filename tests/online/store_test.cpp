// The desktop's store of the online account and the queue, in services.db: kept across runs in
// order, one server's apart from another's, and readable by its owner only (it holds the
// account's secret).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "engine/online/sqlite_store.h"

namespace {

using engine::online::QueuedCall;
using engine::online::SqliteOnlineStore;

// Sets only the four fields that the tests read back. The sequence number is left alone here, and
// the tests take it from head() when they drop a call.
QueuedCall call(const std::string& kind, const std::string& target, long long value, const std::string& key) {
  QueuedCall c;
  c.kind = kind, c.target = target, c.value = value, c.key = key;
  return c;
}

// Gives each test an empty folder of its own. All stores a test opens there share one services.db,
// so what keeps two of them apart is the server, not the file.
class StoreTest : public ::testing::Test {
 protected:
  StoreTest() {
    // The process id keeps test runs that go on side by side apart, and the test's name keeps the
    // tests of one run apart.
    folder = std::filesystem::temp_directory_path() / ("dolve-store-" + std::to_string(::getpid()) + "-" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed never reached the destructor, and a later process may get the same id,
    // so leftovers go first.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  ~StoreTest() override { std::filesystem::remove_all(folder); }
  std::filesystem::path folder;
  // Shared by every store of a test, so one check at its end covers them all.
  std::ostringstream warnings;
};

TEST_F(StoreTest, TheAccountAndQueueOutliveTheRunInOrderAndApartPerServer) {
  {
    // The block closes both stores at its end, so what is read after it comes from the file and
    // not from memory.
    SqliteOnlineStore a(folder.string(), "http://a/parse", warnings);
    SqliteOnlineStore b(folder.string(), "http://b/parse", warnings);
    ASSERT_TRUE(a.usable());
    EXPECT_TRUE(a.saveAccount({"device-a", "r:a", "Ada"}));
    EXPECT_TRUE(a.add(call("score", "B1", 10, "k1")));
    EXPECT_TRUE(a.add(call("unlock", "A1", 0, "k2")));
    EXPECT_TRUE(a.add(call("score", "B1", 30, "k3")));
    EXPECT_TRUE(b.add(call("score", "B2", 99, "kb")));
    // Drops k1, the oldest call, which leaves k2 and then k3 for the next run.
    a.drop(a.head()->seq);
  }
  SqliteOnlineStore a(folder.string(), "http://a/parse", warnings);
  SqliteOnlineStore b(folder.string(), "http://b/parse", warnings);
  EXPECT_EQ(a.account().device, "device-a");
  EXPECT_EQ(a.account().session, "r:a");
  EXPECT_EQ(a.account().name, "Ada");
  EXPECT_EQ(b.account().device, "");
  ASSERT_EQ(a.size(), 2);
  auto head = a.head();
  EXPECT_EQ(head->kind, "unlock");
  EXPECT_EQ(head->target, "A1");
  EXPECT_EQ(head->key, "k2");
  a.drop(head->seq);
  // With k2 gone the head is k3, the later of the two scores for B1.
  EXPECT_EQ(a.head()->value, 30);
  EXPECT_EQ(b.size(), 1);
  EXPECT_EQ(b.head()->key, "kb");
  EXPECT_EQ(warnings.str(), "");
}

TEST_F(StoreTest, TicketsInHandOutliveTheRunInOrderOnceEachAndApartPerServer) {
  {
    SqliteOnlineStore a(folder.string(), "http://a/parse", warnings);
    SqliteOnlineStore b(folder.string(), "http://b/parse", warnings);
    // The largest unsigned 32-bit number, which a signed 32-bit column or variable would not bring
    // back intact.
    EXPECT_TRUE(a.addTicket({"t1", 4294967295, 1.5e12}));
    EXPECT_TRUE(a.addTicket({"t2", 0, 2e12}));
    // Adding t1 again succeeds but changes nothing: the list read below still has 4294967295 and
    // 1.5e12, not 7 and 3e12.
    EXPECT_TRUE(a.addTicket({"t1", 7, 3e12})) << "a ticket heard again is the one held";
    EXPECT_TRUE(a.addTicket({"t3", 3, 2e12}));
    EXPECT_TRUE(b.addTicket({"t2", 9, 2e12}));
    // Server b holds a t2 as well, and that one must survive this drop.
    a.dropTicket("t2");
  }
  SqliteOnlineStore a(folder.string(), "http://a/parse", warnings);
  SqliteOnlineStore b(folder.string(), "http://b/parse", warnings);
  EXPECT_EQ(a.tickets(), (std::vector<engine::Ticket>{{"t1", 4294967295, 1.5e12}, {"t3", 3, 2e12}}));
  EXPECT_EQ(b.tickets(), (std::vector<engine::Ticket>{{"t2", 9, 2e12}}));
  EXPECT_EQ(warnings.str(), "");
}

TEST_F(StoreTest, TheAccountAndQueueFollowTheServerByItsIdentityNotItsAddress) {
  {
    // Kept before the server at a had said who it is.
    SqliteOnlineStore a(folder.string(), "http://a/parse", warnings);
    ASSERT_TRUE(a.saveAccount({"device-a", "r:a", "Ada"}));
    ASSERT_TRUE(a.add(call("score", "B1", 10, "k1")));
    // Until a server has given its identity, its address stands in for it.
    EXPECT_EQ(a.server(), "http://a/parse");
    EXPECT_EQ(a.bindServer("S1"), 0);
    EXPECT_EQ(a.server(), "S1");
    EXPECT_EQ(a.account().device, "device-a");
    EXPECT_EQ(a.size(), 1);
  }
  // The same server, moved to b: a score made there before it answered joins the account's queue.
  SqliteOnlineStore b(folder.string(), "http://b/parse", warnings);
  ASSERT_TRUE(b.add(call("score", "B1", 20, "k2")));
  EXPECT_EQ(b.account().device, "");
  EXPECT_EQ(b.bindServer("S1"), 0);
  EXPECT_EQ(b.account().device, "device-a");
  EXPECT_EQ(b.account().name, "Ada");
  ASSERT_EQ(b.size(), 2);
  // k1 was queued first, at the old address, so it stays ahead of k2 after the two queues are
  // joined.
  EXPECT_EQ(b.head()->key, "k1");
  // Another server now answers at a: it has no account here, and S1's queue stays for S1.
  SqliteOnlineStore a(folder.string(), "http://a/parse", warnings);
  EXPECT_EQ(a.server(), "S1") << "remembered from the last run";
  // The 2 matches k1 and k2, the calls that stay behind with S1.
  EXPECT_EQ(a.bindServer("S2"), 2);
  EXPECT_EQ(a.account().device, "");
  EXPECT_EQ(a.size(), 0);
  EXPECT_EQ(b.size(), 2);
  SqliteOnlineStore again(folder.string(), "http://a/parse", warnings);
  EXPECT_EQ(again.server(), "S2");
  // The address is already remembered as S2, so this binding changes no server and returns 0.
  EXPECT_EQ(again.bindServer("S2"), 0) << "said once";
  EXPECT_EQ(warnings.str(), "");
}

TEST_F(StoreTest, OnlyItsOwnerCanReadTheFile) {
  SqliteOnlineStore a(folder.string(), "http://a/parse", warnings);
  ASSERT_TRUE(a.saveAccount({"device-a", "r:a", "Ada"}));
  struct stat s {};
  ASSERT_EQ(::stat((folder / "services.db").c_str(), &s), 0);
  // The mask strips the file type from the mode; 0600 is read and write for the owner and nothing
  // for group or others.
  EXPECT_EQ(s.st_mode & 0777, 0600u);
}

TEST_F(StoreTest, AFolderThatCannotHoldItWarnsAndKeepsNothing) {
  // The parents are absent too, so the database file cannot be created there.
  std::filesystem::path missing = folder / "no" / "such" / "folder";
  SqliteOnlineStore a(missing.string(), "http://a/parse", warnings);
  EXPECT_FALSE(a.usable());
  EXPECT_FALSE(a.add(call("score", "B1", 1, "k")));
  EXPECT_FALSE(a.head());
  EXPECT_NE(warnings.str().find("cannot keep the online queue"), std::string::npos);
}

}  // namespace
