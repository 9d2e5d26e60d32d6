// JSON files in the documents folder: atomic saves, loading and failures, setting files aside.

#include "engine/storage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/engine/engine_fixture.h"

namespace engine_tests {
namespace {

namespace fs = std::filesystem;
using engine::JsonStore;
using Status = JsonStore::Loaded::Status;

std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

/// Every file name in a folder.
std::vector<std::string> names(const fs::path& folder) {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

class StorageTest : public ::testing::Test {
 protected:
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
  std::string before = contents(store.path("a.json"));
  fs::create_directory(store.path("a.json.tmp"));
  error.clear();
  EXPECT_FALSE(store.save("a.json", {{"v", 2}}, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(contents(store.path("a.json")), before);
  fs::remove(store.path("a.json.tmp"));

  // The rename fails (a folder is in the way): no temporary file is left behind.
  fs::create_directory(store.path("b.json"));
  error.clear();
  EXPECT_FALSE(store.save("b.json", {{"v", 3}}, &error));
  EXPECT_NE(error.find("b.json"), std::string::npos) << error;
  EXPECT_EQ(names(store.folder()), (std::vector<std::string>{"a.json", "b.json"}));
  EXPECT_EQ(store.load("a.json").value, (nlohmann::json{{"v", 1}}));
}

TEST_F(StorageTest, AValueThatCannotBeWrittenFailsInsteadOfThrowing) {
  ASSERT_TRUE(store.save("a.json", {{"v", 1}}));
  std::string error;
  bool saved = true;
  EXPECT_NO_THROW(saved = store.save("a.json", {{"name", std::string("\xff\xfe")}}, &error));
  EXPECT_FALSE(saved);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(store.load("a.json").value, (nlohmann::json{{"v", 1}}));
  EXPECT_EQ(names(store.folder()), std::vector<std::string>{"a.json"});
}

TEST_F(StorageTest, SetAsideRenamesOverAnOlderCopy) {
  ASSERT_TRUE(store.save("s.json", {{"v", 1}}));
  ASSERT_TRUE(store.setAside("s.json", ".bad"));
  ASSERT_TRUE(store.save("s.json", {{"v", 2}}));
  ASSERT_TRUE(store.setAside("s.json", ".bad"));
  EXPECT_EQ(store.load("s.json").status, Status::Missing);
  EXPECT_EQ(store.load("s.json.bad").value, (nlohmann::json{{"v", 2}}));
  std::string error;
  EXPECT_FALSE(store.setAside("s.json", ".bad", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(store.load("s.json.bad").value, (nlohmann::json{{"v", 2}}));
}

}  // namespace
}  // namespace engine_tests
