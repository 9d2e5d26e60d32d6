// JSON files in the documents folder: atomic saves, loading and failures, setting files aside.

#include "engine/storage.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "tests/engine/engine_fixture.h"

namespace engine_tests {
namespace {

namespace fs = std::filesystem;
using engine::JsonStore;
using Status = JsonStore::Loaded::Status;

// Drives JsonStore and FolderLock against real files in a temporary folder, so that what counts is
// what ends up on disk. A storage test typically puts a file or an obstacle in place, saves or
// loads, then compares the status, the value and the folder listing, which exposes a forgotten
// temporary file. Where a test plants something at the temporary path, it asks the store for that
// path right before the save that will use it. The lock tests make their own folder and check a
// second holder's status and the process id in its detail.
void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// These tests also run on the web page's file system, which has no devices and no named pipes
// (and whose folder holds only what the page itself wrote): cases with them are a desktop's.
#ifdef __EMSCRIPTEN__
constexpr bool hasDevicesAndPipes = false;
#else
constexpr bool hasDevicesAndPipes = true;
#endif

/// Every file name in a folder.
std::vector<std::string> names(const fs::path& folder) {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  // directory_iterator gives no fixed order, so the names are sorted; expected lists must be
  // written in byte order, with .bad before .bad.1. Folders and links are listed too, not only
  // regular files.
  std::sort(out.begin(), out.end());
  return out;
}

class StorageTest : public ::testing::Test {
 protected:
  // Declared before the store because members are initialized in order and the store's path is
  // built from this one.
  TempDir dir;
  JsonStore store{(fs::path(dir.path()) / "docs" / "nested").string()};
};

TEST_F(StorageTest, CreatesItsFolderAndRoundTripsWithoutLeavingATemporaryFile) {
  EXPECT_TRUE(fs::is_directory(store.folder()));
  nlohmann::json value = {{"best", 1234}, {"name", "Ünïcode ☺"}, {"list", {1.5, nullptr, true}}, {"deep", {{"a", {}}}}};
  std::string error;
  ASSERT_TRUE(store.save("scores.json", value, &error)) << error;
  auto loaded = store.load("scores.json");
  EXPECT_EQ(loaded.status, Status::Loaded);
  EXPECT_EQ(loaded.value, value);

  ASSERT_TRUE(store.save("scores.json", {{"best", 1}}));
  EXPECT_EQ(store.load("scores.json").value, (nlohmann::json{{"best", 1}}));
  EXPECT_EQ(names(store.folder()), std::vector<std::string>{"scores.json"});
}

TEST_F(StorageTest, MissingAndUnreadableFilesAreToldApart) {
  auto missing = store.load("none.json");
  EXPECT_EQ(missing.status, Status::Missing);
  EXPECT_TRUE(missing.value.is_null());

  // A file cut short, an empty one, plain text, and a complete value with something after it. The
  // empty file exists, so it counts as Unreadable and not as Missing.
  for (const char* text : {"{\"best\": 12", "", "not json at all", "{} trailing"}) {
    SCOPED_TRACE(text);
    write(store.path("bad.json"), text);
    auto bad = store.load("bad.json");
    EXPECT_EQ(bad.status, Status::Unreadable);
    EXPECT_FALSE(bad.error.empty());
    EXPECT_TRUE(bad.value.is_null());
  }
}

TEST_F(StorageTest, AFailedSaveReturnsWhyAndKeepsTheOldFile) {
  std::string error;
  // A folder that cannot exist: its parent is a regular file (works even as root).
  write(fs::path(dir.path()) / "plain", "x");
  JsonStore impossible((fs::path(dir.path()) / "plain" / "docs").string());
  EXPECT_FALSE(impossible.save("a.json", {{"v", 1}}, &error));
  EXPECT_NE(error.find("a.json"), std::string::npos) << error;

  // The temporary file cannot be made: the old file stays as it was.
  ASSERT_TRUE(store.save("a.json", {{"v", 1}}));
  std::string before = testing_support::readFile(store.path("a.json"));
  std::string temp = store.nextTemporaryPath("a.json");
  // A folder cannot be opened for writing as a file, so the save is stopped before it reaches the
  // rename. The path has to be asked for just before: it is the one the next save will use.
  fs::create_directory(temp);
  error.clear();
  EXPECT_FALSE(store.save("a.json", {{"v", 2}}, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(testing_support::readFile(store.path("a.json")), before);
  fs::remove(temp);

  // The rename fails (a folder is in the way): no temporary file is left behind.
  fs::create_directory(store.path("b.json"));
  error.clear();
  EXPECT_FALSE(store.save("b.json", {{"v", 3}}, &error));
  EXPECT_NE(error.find("b.json"), std::string::npos) << error;
  // b.json is the folder in the way; a third name here would be the temporary file left by the
  // failed rename.
  EXPECT_EQ(names(store.folder()), (std::vector<std::string>{"a.json", "b.json"}));
  EXPECT_EQ(store.load("a.json").value, (nlohmann::json{{"v", 1}}));
}

TEST_F(StorageTest, AValueThatCannotBeWrittenFailsInsteadOfThrowing) {
  // JSON text is UTF-8: a string that is not cannot be written, wherever it is in the value.
  struct Case {
    const char* what;
    nlohmann::json value;
  };
  // Each of the first five breaks a different rule of UTF-8 in a plain value; the last two hide
  // bad bytes in a key and deep inside a list, so a check of top-level strings alone would not do.
  const Case cases[] = {
      {"bytes that start nothing", {{"name", std::string("\xff\xfe")}}},
      {"a sequence cut short", {{"name", std::string("ab\xe2\x98")}}},
      {"a character written too long", {{"name", std::string("\xc0\xaf")}}},
      {"a lone surrogate", {{"name", std::string("\xed\xa0\x80")}}},
      {"beyond the last character", {{"name", std::string("\xf4\x90\x80\x80")}}},
      {"in a key", {{std::string("k\x80"), 1}}},
      {"deep in a list", {{"list", {1, {{"a", {std::string("\xfe")}}}}}}},
  };
  // A good file is in place first, so each refused save can also be shown to leave it and the
  // folder alone.
  ASSERT_TRUE(store.save("a.json", {{"v", 1}}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    bool saved = true;
    // nlohmann's dump throws on invalid UTF-8 by default, so save has to turn that into false and
    // a reason. The variable starts as true so that an exception, which skips the assignment,
    // fails the next check as well.
    EXPECT_NO_THROW(saved = store.save("a.json", c.value, &error));
    EXPECT_FALSE(saved);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(store.load("a.json").value, (nlohmann::json{{"v", 1}}));
    EXPECT_EQ(names(store.folder()), std::vector<std::string>{"a.json"});
  }
  // Every character of the player's own, up to the last one, is written.
  nlohmann::json text = {{"name", "\xc3\xa9\xe2\x98\xba\xf0\x9f\x8e\xa8\xf4\x8f\xbf\xbf\xef\xbf\xbd"}};
  ASSERT_TRUE(store.save("a.json", text));
  EXPECT_EQ(store.load("a.json").value, text);
}

TEST_F(StorageTest, OnlyABoundedRegularFileIsRead) {
  struct Case {
    const char* what;
    std::function<void(const std::string& path)> make;
    bool deviceOrPipe = false;
  };
  // Reading one of these devices would never come to an end, and opening a pipe for reading
  // normally waits for a writer, so load must find out what the file is before it reads. The text
  // in the last case wraps maxBytes letters in 11 more characters, so it is valid JSON but 11
  // bytes over the bound.
  const Case cases[] = {
      {"a link to an endless device", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }, true},
      {"a link to a random device", [](const std::string& p) { fs::create_symlink("/dev/urandom", p); }, true},
      {"a named pipe nobody writes to", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, true},
      {"a folder", [](const std::string& p) { fs::create_directory(p); }},
      {"valid JSON beyond the size bound",
       [](const std::string& p) { write(p, "{\"pad\": \"" + std::string(JsonStore::Limits{}.maxBytes, 'x') + "\"}"); }},
  };
  for (const Case& c : cases) {
    if (c.deviceOrPipe && !hasDevicesAndPipes) continue;
    SCOPED_TRACE(c.what);
    std::string file = store.path("odd.json");
    c.make(file);
    auto loaded = store.load("odd.json");
    EXPECT_EQ(loaded.status, Status::Unreadable);
    EXPECT_FALSE(loaded.error.empty());
    EXPECT_TRUE(loaded.value.is_null());
    // Clears the way for the next case, folder included; for a link it removes the link and not
    // its target.
    fs::remove_all(file);
  }

  // A link to a regular file is read through; a large file within the bound loads.
  write(fs::path(dir.path()) / "elsewhere.json", "{\"v\": 1}");
  fs::create_symlink(fs::path(dir.path()) / "elsewhere.json", store.path("linked.json"));
  EXPECT_EQ(store.load("linked.json").value, (nlohmann::json{{"v", 1}}));
  // 16 letters fewer plus the 11 characters around them give maxBytes - 5, just inside the bound.
  write(store.path("big.json"), "{\"pad\": \"" + std::string(JsonStore::Limits{}.maxBytes - 16, 'x') + "\"}");
  EXPECT_EQ(store.load("big.json").status, Status::Loaded);
}

TEST_F(StorageTest, NestingBeyondTheDepthBoundIsUnreadable) {
  const int limit = JsonStore::Limits{}.maxDepth;
  auto objects = [](int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "{\"a\":";
    s += "1";
    return s + std::string(static_cast<std::size_t>(depth), '}');
  };
  auto arrays = [](int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
  };
  struct Case {
    std::string text;
    Status status;
  };
  // The limit itself still loads and one more is refused; the huge depths must come back as a
  // status too, not bring the process down. In the last case, a scan that took the escaped quote
  // for the end of the string would count 1000 open brackets.
  const Case cases[] = {
      {objects(limit), Status::Loaded},
      {objects(limit + 1), Status::Unreadable},
      {objects(100000), Status::Unreadable},
      {arrays(limit), Status::Loaded},
      {arrays(10000), Status::Unreadable},
      // Brackets inside strings, escaped quotes included, are text, not nesting.
      {"{\"s\": \"\\\"" + std::string(1000, '[') + "\"}", Status::Loaded},
  };
  for (const Case& c : cases) {
    // Only the start is traced: the longest text is 600001 characters, 5 for each opening, 1 for
    // the number and 1 for each closing.
    SCOPED_TRACE(c.text.substr(0, 40));
    write(store.path("deep.json"), c.text);
    auto loaded = store.load("deep.json");
    EXPECT_EQ(loaded.status, c.status) << loaded.error;
    // decode gets the text without a file, so the bound must be kept there as well and not only in
    // load.
    EXPECT_EQ(JsonStore::decode(c.text).status, c.status);
  }
}

TEST_F(StorageTest, ASaveReplacesWhateverStandsAtTheTemporaryPathWithoutWritingThroughIt) {
  fs::path victim = fs::path(dir.path()) / "victim.txt";
  fs::path nowhere = fs::path(dir.path()) / "created-through-a-link.txt";
  struct Case {
    const char* what;
    std::function<void(const std::string& temp)> plant;
    bool deviceOrPipe = false;
  };
  // Each plant would betray a save that simply opened the path: the links would carry the JSON
  // into another file or create one, and the 5000 old letters would trail behind the shorter JSON
  // if they were not cut off.
  const Case cases[] = {
      {"a link to another file", [&](const std::string& t) { fs::create_symlink(victim, t); }},
      {"a link to nothing yet", [&](const std::string& t) { fs::create_symlink(nowhere, t); }},
      {"a stale temporary file", [](const std::string& t) { write(t, std::string(5000, 'z')); }},
      {"a named pipe", [](const std::string& t) { ASSERT_EQ(::mkfifo(t.c_str(), 0600), 0); }, true},
  };
  for (const Case& c : cases) {
    if (c.deviceOrPipe && !hasDevicesAndPipes) continue;
    SCOPED_TRACE(c.what);
    write(victim, "precious");
    c.plant(store.nextTemporaryPath("a.json"));
    std::string error;
    ASSERT_TRUE(store.save("a.json", {{"v", 1}}, &error)) << error;
    EXPECT_EQ(testing_support::readFile(victim), "precious");
    EXPECT_FALSE(fs::exists(nowhere));
    EXPECT_EQ(store.load("a.json").value, (nlohmann::json{{"v", 1}}));
    EXPECT_EQ(names(store.folder()), std::vector<std::string>{"a.json"});
    // Load reads through links, so a right value alone does not prove that a.json is a file of its
    // own.
    EXPECT_FALSE(fs::is_symlink(store.path("a.json")));
  }
}

TEST_F(StorageTest, AFileReplacedBySavesIsGoneOnceRemovedOrSetAside) {
  // A kept round is saved over and over, then removed when the round ends: nothing may open an
  // older copy afterwards, by its name or through the listing.
  struct Case {
    const char* what;
    std::function<void(const JsonStore&)> steps;
    std::vector<std::string> left;
  };
  // Saves v = 1 up to count, so the newest copy holds v = count; both cases that set a file aside
  // last save with a count of 2, hence the 2 expected below.
  auto saves = [](const JsonStore& s, int count) {
    for (int v = 1; v <= count; ++v) ASSERT_TRUE(s.save("round.json", {{"v", v}}));
  };
  const Case cases[] = {
      {"saved once and removed", [&](const JsonStore& s) { saves(s, 1), s.remove("round.json"); }, {}},
      {"saved three times and removed", [&](const JsonStore& s) { saves(s, 3), s.remove("round.json"); }, {}},
      {"saved twice and set aside",
       [&](const JsonStore& s) { saves(s, 2), s.setAside("round.json", ".bad", 3); },
       {"round.json.bad"}},
      {"set aside over an older copy set aside",
       [&](const JsonStore& s) {
         // With a bound of 1 there is a single place, so the copy with v = 1 gives way to the one
         // with v = 2.
         saves(s, 1), s.setAside("round.json", ".bad", 1);
         saves(s, 2), s.setAside("round.json", ".bad", 1);
       },
       {"round.json.bad"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.steps(store);
    EXPECT_EQ(store.load("round.json").status, Status::Missing);
    EXPECT_FALSE(fs::exists(store.path("round.json")));
    EXPECT_EQ(testing_support::readFile(store.path("round.json")), "");
    EXPECT_EQ(names(store.folder()), c.left);
    for (const std::string& name : c.left) {
      auto kept = store.load(name);
      ASSERT_EQ(kept.status, Status::Loaded) << name;
      EXPECT_EQ(kept.value, (nlohmann::json{{"v", 2}})) << "the latest copy is the one kept";
      store.remove(name);
    }
    EXPECT_EQ(names(store.folder()), std::vector<std::string>{});
  }
  // Saved again afterwards, the new round is what loads.
  saves(store, 2);
  store.remove("round.json");
  ASSERT_TRUE(store.save("round.json", {{"v", 9}}));
  EXPECT_EQ(store.load("round.json").value, (nlohmann::json{{"v", 9}}));
}

TEST_F(StorageTest, SetAsideKeepsEachCopyUnderItsOwnNameUpToABound) {
  const int copies = 3;
  std::vector<std::string> keptAs;
  // Five rounds for three places: v = 1 goes to s.json.bad, 2 to s.json.bad.1, and 3, 4 and 5 one
  // after the other to s.json.bad.2, where 5 remains.
  for (int v = 1; v <= copies + 2; ++v) {
    ASSERT_TRUE(store.save("s.json", {{"v", v}}));
    std::string as, error;
    ASSERT_TRUE(store.setAside("s.json", ".bad", copies, &as, &error)) << error;
    keptAs.push_back(fs::path(as).filename().string());
    EXPECT_EQ(store.load("s.json").status, Status::Missing);
  }
  // The first copies stay as they were (the oldest is most likely the player's real progress);
  // past the bound the newest takes the last place.
  EXPECT_EQ(keptAs,
            (std::vector<std::string>{"s.json.bad", "s.json.bad.1", "s.json.bad.2", "s.json.bad.2", "s.json.bad.2"}));
  EXPECT_EQ(store.load("s.json.bad").value, (nlohmann::json{{"v", 1}}));
  EXPECT_EQ(store.load("s.json.bad.1").value, (nlohmann::json{{"v", 2}}));
  EXPECT_EQ(store.load("s.json.bad.2").value, (nlohmann::json{{"v", 5}}));
  EXPECT_EQ(names(store.folder()), (std::vector<std::string>{"s.json.bad", "s.json.bad.1", "s.json.bad.2"}));

  // Nothing to set aside is a failure that says why.
  std::string error;
  EXPECT_FALSE(store.setAside("s.json", ".bad", copies, nullptr, &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(StorageTest, TwoWritersSavingTheSameFileAtOnceNeitherFailNorTearIt) {
  // Two stores on one folder, as two copies of the game would have: each save must land whole.
  const int saves = 300;
  JsonStore other(store.folder());
  // One slot for each writer, so the threads share no counter; the slots are read only after both
  // have joined.
  int failed[2] = {0, 0};
  std::string why[2];
  auto writer = [&](const JsonStore& s, int who) {
    for (int i = 0; i < saves; ++i) {
      std::string error;
      if (!s.save("r.json", {{"writer", who}, {"save", i}, {"pad", std::string(2000, 'x')}}, &error))
        ++failed[who], why[who] = error;
    }
  };
  std::thread a(writer, std::cref(store), 0), b(writer, std::cref(other), 1);
  a.join(), b.join();
  EXPECT_EQ(failed[0], 0) << why[0];
  EXPECT_EQ(failed[1], 0) << why[1];
  auto loaded = store.load("r.json");
  ASSERT_EQ(loaded.status, Status::Loaded) << loaded.error;
  // Either writer may come last, but the last save of both has i = 299, so this holds whoever
  // wins.
  EXPECT_EQ(loaded.value["save"], saves - 1);
  EXPECT_EQ(names(store.folder()), std::vector<std::string>{"r.json"}) << "no temporary file left";
}

TEST_F(StorageTest, AFolderRemovedWhileRunningIsMadeAgainBySaving) {
  ASSERT_TRUE(store.save("r.json", {{"v", 1}}));
  fs::remove_all(fs::path(dir.path()) / "docs");
  std::string error;
  ASSERT_TRUE(store.save("r.json", {{"v", 2}}, &error)) << error;
  EXPECT_EQ(store.load("r.json").value, (nlohmann::json{{"v", 2}}));
}

TEST(FolderLock, OneHolderPerFolderUntilItLetsGo) {
  TempDir dir;
  using engine::FolderLock;
  auto first = std::make_unique<FolderLock>(dir.path());
  ASSERT_EQ(first->status(), FolderLock::Status::Held) << first->detail();
  {
    // The second holder lives in the same process and is still refused, so a lock that only tells
    // processes apart would not be enough.
    FolderLock second(dir.path());
    EXPECT_EQ(second.status(), FolderLock::Status::Taken);
    EXPECT_EQ(second.detail(), std::to_string(::getpid())) << "names the holder";
  }
  first.reset();
  FolderLock again(dir.path());
  EXPECT_EQ(again.status(), FolderLock::Status::Held);

  TempDir other;
  write(fs::path(other.path()) / "plain-file", "x");
  FolderLock nowhere((fs::path(other.path()) / "plain-file").string());
  EXPECT_EQ(nowhere.status(), FolderLock::Status::Unusable);
  EXPECT_FALSE(nowhere.detail().empty());
}

TEST(FolderLock, AFolderRemovedWhileHeldIsHeldAgainOnceASaveMakesItAgain) {
  // Else a copy started after the save would find the new folder free and write over this one.
  TempDir dir;
  using engine::FolderLock;
  std::string docs = (fs::path(dir.path()) / "docs").string();
  JsonStore store(docs);
  FolderLock lock(docs);
  ASSERT_EQ(lock.status(), FolderLock::Status::Held);
  // Twice, since the lock taken again after the first removal must survive the second one just as
  // well.
  for (int time = 1; time <= 2; ++time) {
    SCOPED_TRACE(time);
    fs::remove_all(docs);
    ASSERT_TRUE(store.save("records.json", {{"v", time}}));
    FolderLock second(docs);
    EXPECT_EQ(second.status(), FolderLock::Status::Taken);
    EXPECT_EQ(second.detail(), std::to_string(::getpid())) << "names the holder";
  }
  // A folder that was never removed is left as it is: the lock file is still the one held.
  struct stat before, after;
  ASSERT_EQ(::stat((fs::path(docs) / FolderLock::fileName).c_str(), &before), 0);
  FolderLock::folderMadeAgain(docs);
  ASSERT_EQ(::stat((fs::path(docs) / FolderLock::fileName).c_str(), &after), 0);
  // The same inode means the lock file was not replaced; a new file under that name would leave
  // the lock on an old one that no newcomer opens.
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(FolderLock(docs).status(), FolderLock::Status::Taken);
}

TEST(FolderLock, TakingTheFolderRemovesOnlyTheTemporaryFilesOfKilledSaves) {
  TempDir dir;
  fs::path d = dir.path();
  // Of these the first two go: they end in .tmp., digits, a dash and digits. 12-x has a letter
  // after the dash, 12- has nothing there, and the plain .tmp names carry no numbers, so those
  // stay.
  for (const char* n : {"records.json.tmp.4242-0", "window.json.tmp.17-93", "records.json", "notes.tmp",
                        "records.json.tmp", "a.tmp.12-x", "my.tmp.12-"})
    write(d / n, "{}");
  engine::FolderLock lock(dir.path());
  ASSERT_EQ(lock.status(), engine::FolderLock::Status::Held);
  EXPECT_EQ(names(d), (std::vector<std::string>{"a.tmp.12-x", "dolve.lock", "my.tmp.12-", "notes.tmp", "records.json",
                                                "records.json.tmp"}));
}

}  // namespace
}  // namespace engine_tests
