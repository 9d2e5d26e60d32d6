/*
 * Starts the game on a chosen records file and checks what it takes into memory, what it writes
 * back and what it warns of. The file has to be in place before start(), which reads it, upgrades
 * old versions and saves. After that storedRecords() shows the file and game.globals the values in
 * use, and the two can differ where a stored value is unusable. Later tests put obstacles in the
 * way, from damaged text and pipes to a missing folder. Warnings are counted by their line breaks,
 * so a test can fix how often the game speaks as well as what it says.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/achievements.h"
#include "app/records.h"
#include "engine/storage.h"
#include "tests/support/game_harness.h"

namespace {

using nlohmann::json;
using testing_support::GameHarness;

// Returns the file as the start-up's save left it, not the text that was passed in.
json startWith(GameHarness& game, const std::string& file) {
  game.writeRecords(file);
  game.start();
  return game.storedRecords();
}

// Compares the whole object, so a key added to the records, or a new version number, has to be
// entered here as well.
TEST(Records, FirstLaunchWritesEveryDefaultAndTheStamp) {
  GameHarness game(GameHarness::blank());
  game.start();
  json stored = game.storedRecords();
  const json expected = {
      {"highscore", 0},        {"timedscore", 0},      {"speedscore", 0},        {"firstgame", false},
      {"score100", false},     {"score200", false},    {"score300", false},      {"combo5", false},
      {"combo10", false},      {"combo15", false},     {"games25", false},       {"games50", false},
      {"games100", false},     {"paintItems", 2},      {"extendItems", 2},       {"gamesPlayed", 0},
      {"ratingEnabled", true}, {"soundEnabled", true}, {"vibrateEnabled", true}, {"tutorialComplete", false},
      {"shared", false},       {"movesPlayed", false}, {"timedPlayed", false},   {"speedPlayed", false},
      {"version", 18},
  };
  EXPECT_EQ(stored, expected);
  EXPECT_EQ(game.globals.totalPaint, 2);
  EXPECT_EQ(game.globals.totalExtend, 2);
  EXPECT_TRUE(game.warnings.str().empty());
  // No temporary file is left behind by the atomic save.
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(game.recordsPath()).parent_path()))
    EXPECT_FALSE(engine::JsonStore::isTemporaryName(e.path().filename().string())) << e.path();
}

// Below version 13 the flags already earned are paid out in power-ups. The five flags here add 1
// paint and 2 extend together, so 5 and 1 become 6 and 3; from 13 on the stock stays at 5 and 1.
TEST(Records, UpgradeAddsPowerUpsOnlyForVersionsBelowThirteen) {
  struct Case {
    std::string file;
    int paint, extend;
  };
  const std::string flags = R"("score100": true, "score300": true, "combo10": true, "games25": true, "shared": true)";
  // The fractions guard the comparison with 13: rounding 12.999 up first would skip its upgrade.
  // The values of 1e300 in either direction fit no int, yet still have to compare as above and
  // below 13.
  const Case cases[] = {
      {R"({"version": 12, )" + flags + R"(, "paintItems": 5, "extendItems": 1})", 6, 3},
      {R"({"version": 13, )" + flags + R"(, "paintItems": 5, "extendItems": 1})", 5, 1},
      {R"({"version": 16, )" + flags + R"(, "paintItems": 5, "extendItems": 1})", 5, 1},
      {R"({)" + flags + R"(, "paintItems": 5, "extendItems": 1})", 5, 1},  // no version: no upgrade
      {R"({"version": 10, "combo5": true})", 3, 2},                        // stock absent: defaults first
      {R"({"version": "12", "combo5": true})", 2, 2},                      // a version that is no number
      // A version is a number, whole or not.
      {R"({"version": 12.5, )" + flags + R"(, "paintItems": 5, "extendItems": 1})", 6, 3},
      {R"({"version": 12.999, )" + flags + R"(, "paintItems": 5, "extendItems": 1})", 6, 3},
      {R"({"version": -3.5, )" + flags + R"(, "paintItems": 5, "extendItems": 1})", 6, 3},
      {R"({"version": 13.0, )" + flags + R"(, "paintItems": 5, "extendItems": 1})", 5, 1},
      {R"({"version": 13.25, )" + flags + R"(, "paintItems": 5, "extendItems": 1})", 5, 1},
      {R"({"version": 1e300, )" + flags + R"(, "paintItems": 5, "extendItems": 1})", 5, 1},
      {R"({"version": -1e300, )" + flags + R"(, "paintItems": 5, "extendItems": 1})", 6, 3},
  };
  for (const Case& c : cases) {
    GameHarness game(GameHarness::blank());
    json stored = startWith(game, c.file);
    EXPECT_EQ(stored["paintItems"], c.paint) << c.file;
    EXPECT_EQ(stored["extendItems"], c.extend) << c.file;
    // Stamped even when no upgrade was due, as for a file with no version or with one stored as
    // text.
    EXPECT_EQ(stored["version"], 18) << c.file;
    EXPECT_EQ(game.globals.totalPaint, c.paint) << c.file;
    EXPECT_EQ(game.globals.totalExtend, c.extend) << c.file;

    // A second start reads version 18 and changes nothing.
    testing_support::HarnessOptions again;
    // The same folder, so this start reads what the first one wrote. Without the saved stamp, the
    // first case would be raised again, from 6 and 3 to 7 and 5.
    again.dataDir = game.dataDir();
    again.firstScene = "blank";
    GameHarness restarted(again);
    restarted.start();
    EXPECT_EQ(restarted.storedRecords(), stored) << c.file;
  }
}

TEST(Records, StoredValuesWinOverDefaultsAndSeedGlobals) {
  GameHarness game(GameHarness::blank());
  // The zero for paintItems matters: a stored 0 is a real stock and must not be taken for an
  // absent value, which would give 2.
  json stored = startWith(game, R"({"soundEnabled": false, "vibrateEnabled": false, "paintItems": 0,
                                    "highscore": 250, "timedscore": 40, "speedscore": 7, "gamesPlayed": 9})");
  EXPECT_EQ(stored["soundEnabled"], false);
  EXPECT_FALSE(game.globals.soundEnabled);
  EXPECT_FALSE(game.globals.vibrateEnabled);
  EXPECT_EQ(game.globals.totalPaint, 0);
  // shownBests is asked by mode, while the file has its own keys: the best of "moves" is stored as
  // "highscore".
  EXPECT_EQ(game.globals.shownBests.of("moves"), 250);
  EXPECT_EQ(game.globals.shownBests.of("timed"), 40);
  EXPECT_EQ(game.globals.shownBests.of("speed"), 7);
  EXPECT_EQ(game.globals.gamesPlayed, 9);
}

TEST(Records, UnknownKeysSurviveStartAndLaterSaves) {
  GameHarness game(GameHarness::blank());
  json stored = startWith(game, R"({"cloudId": "abc", "nested": {"a": [1, 2]}, "highscore": 3})");
  EXPECT_EQ(stored["cloudId"], "abc");
  // The extra parentheses keep the macro from splitting its argument at the commas inside the
  // braces.
  EXPECT_EQ(stored["nested"], (json{{"a", {1, 2}}}));

  // Unlike shownBests, bests is indexed by the key used in the file.
  game.globals.records.bests["highscore"] = 99;
  game.globals.saveRecords();
  stored = game.storedRecords();
  EXPECT_EQ(stored["highscore"], 99);
  EXPECT_EQ(stored["cloudId"], "abc");
}

TEST(Records, UnusableValuesServeAsDefaultsButStayInTheFileUntilTheGameWritesThem) {
  GameHarness game(GameHarness::blank());
  // One value for each way to be unusable: text for a number or a flag, a number for a flag, a
  // fraction, null and a negative score. The 14.0 is the exception that has to be accepted.
  const json file = json::parse(R"({"highscore": "77", "paintItems": "9", "soundEnabled": 0, "extendItems": 2.5,
                                    "gamesPlayed": null, "combo5": "yes", "timedscore": 14.0, "speedscore": -3})");
  json stored = startWith(game, file.dump());
  // In memory the defaults serve; a whole number written as a float is still a number.
  EXPECT_EQ(game.globals.shownBests.of("moves"), 0);
  EXPECT_EQ(game.globals.totalPaint, 2);
  EXPECT_EQ(game.globals.totalExtend, 2);
  EXPECT_TRUE(game.globals.soundEnabled);
  EXPECT_EQ(game.globals.gamesPlayed, 0);
  EXPECT_FALSE(game.globals.records.combo5);
  EXPECT_EQ(game.globals.shownBests.of("timed"), 14);
  EXPECT_EQ(game.globals.shownBests.of("speed"), 0);
  // The file keeps each unusable value exactly as it was.
  for (const char* key :
       {"highscore", "paintItems", "soundEnabled", "extendItems", "gamesPlayed", "combo5", "speedscore"})
    EXPECT_EQ(stored[key], file[key]) << key;
  // JSON numbers compare by value, so this holds whether the file has 14 or 14.0.
  EXPECT_EQ(stored["timedscore"], 14);

  // Said once, naming the keys.
  std::string warning = game.warnings.str();
  // A single line break means that all seven keys share one warning.
  EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 1) << warning;
  for (const char* key :
       {"highscore", "paintItems", "soundEnabled", "extendItems", "gamesPlayed", "combo5", "speedscore"})
    EXPECT_NE(warning.find(key), std::string::npos) << key << " in " << warning;
  EXPECT_EQ(warning.find("timedscore"), std::string::npos) << warning;

  // Once the game writes a field, its value replaces the kept one for good, even when it is
  // later set back to the default.
  game.globals.records.bests["highscore"] = 50;
  game.globals.records.soundEnabled = false;
  // Two saves are needed: this one replaces the stored 0 with false. The next writes true, which
  // equals the default, and must not bring the old 0 back.
  game.globals.saveRecords();
  game.globals.records.soundEnabled = true;
  game.globals.saveRecords();
  stored = game.storedRecords();
  EXPECT_EQ(stored["highscore"], 50);
  EXPECT_EQ(stored["soundEnabled"], true);
  // Never assigned by the game, so the text outlives both saves.
  EXPECT_EQ(stored["paintItems"], "9");
  EXPECT_EQ(game.warnings.str(), warning) << "saving says nothing more";
}

TEST(Records, AbsurdNumbersReadAsAbsentSoTheUpgradeCannotOverflow) {
  struct Case {
    std::string file;
    int paint, extend, gamesPlayed;
  };
  const std::string flags = R"("score100": true, "score200": true, "score300": true, "combo5": true)";
  // In the first two cases both stocks are out of range, so the upgrade starts from the default 2
  // and 2 and adds 1 paint and 3 extend, giving 3 and 5. The third has no version and stays at 2
  // and 2. The last shows that 0, 1000 and 99999 are still ordinary values.
  const Case cases[] = {
      {R"({"version": 12, )" + flags + R"(, "paintItems": 2147483647, "extendItems": 2147483646})", 3, 5, 0},
      {R"({"version": 12, )" + flags + R"(, "paintItems": -2147483648, "extendItems": -1})", 3, 5, 0},
      {R"({"paintItems": 1e9, "extendItems": 4294967296, "gamesPlayed": 2147483647})", 2, 2, 0},
      {R"({"paintItems": 0, "extendItems": 1000, "gamesPlayed": 99999})", 0, 1000, 99999},
  };
  for (const Case& c : cases) {
    GameHarness game(GameHarness::blank());
    json stored = startWith(game, c.file);
    EXPECT_EQ(game.globals.totalPaint, c.paint) << c.file;
    EXPECT_EQ(game.globals.totalExtend, c.extend) << c.file;
    EXPECT_EQ(game.globals.gamesPlayed, c.gamesPlayed) << c.file;
    // The upgrade writes the stock, so the file holds what the game holds.
    if (c.file.find("version") != std::string::npos) {
      EXPECT_EQ(stored["paintItems"], c.paint) << c.file;
      EXPECT_EQ(stored["extendItems"], c.extend) << c.file;
    }
  }
}

// Both ways of adding to a full stock are tried, the upgrade and an award. A number out of range
// reads as absent, so a stock saved beyond the limit would drop back to the default at the next
// launch.
TEST(Records, AStockRaisedAtItsLimitStaysThereSoTheNextLaunchReadsIt) {
  struct Case {
    const char* name;
    std::string file;
    std::function<void(dolve::Globals&)> raise;  // after the start; empty: the start-up's upgrade
    int paint, extend;
  };
  const std::string full = std::to_string(dolve::maxStock);
  const Case cases[] = {
      {"the upgrade of an old file",
       R"({"version": 12, "combo5": true, "score100": true, "paintItems": )" + full + R"(, "extendItems": )" + full +
           "}",
       {},
       dolve::maxStock,
       dolve::maxStock},
      {"an achievement's award", R"({"paintItems": )" + full + R"(, "extendItems": 7})",
       [](dolve::Globals& g) {
         // One more paint on a full stock: the total is expected to stay at maxStock, and the
         // extend stock of 7 is left alone.
         dolve::giveAward(g, {dolve::Stock::Paint, 1});
         g.saveRecords();
       },
       dolve::maxStock, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared outside the inner block, so the folder outlasts the first game and the second can
    // start from the same file.
    testing_support::TempDir keep;
    testing_support::HarnessOptions options = GameHarness::blank();
    options.dataDir = keep.path();
    {
      GameHarness game(options);
      json stored = startWith(game, c.file);
      if (c.raise) c.raise(game.globals);
      // Read again because raise may have saved since the start.
      stored = game.storedRecords();
      EXPECT_EQ(stored["paintItems"], c.paint);
      EXPECT_EQ(stored["extendItems"], c.extend);
    }
    GameHarness next(options);
    next.start();
    // A stored number out of range would be warned about here, so silence shows that the limit
    // itself is still readable.
    EXPECT_EQ(next.warnings.str(), "") << "the file the game wrote reads back";
    EXPECT_EQ(next.globals.totalPaint, c.paint);
    EXPECT_EQ(next.globals.totalExtend, c.extend);
  }
}

/// Text nested depth objects deep.
std::string nestedObjects(int depth) {
  // A depth of 2 gives {"a":{"a":1}}.
  std::string s;
  for (int i = 0; i < depth; ++i) s += R"({"a":)";
  return s + "1" + std::string(static_cast<std::size_t>(depth), '}');
}

// make puts something at the records path before the start; it need not be a regular file.
struct OddFile {
  const char* name;
  std::function<void(const std::string& path)> make;
};

// GoogleTest finds this by the argument's type, so it has to stay in the namespace of OddFile.
// Without it a failure would show the struct as raw bytes.
void PrintTo(const OddFile& f, std::ostream* os) { *os << f.name; }

class RecordsOddFile : public testing::TestWithParam<OddFile> {};

// Each of these once crashed, hung or bloated every start; now each is a damaged file.
TEST_P(RecordsOddFile, IsSetAsideAndTheGameStartsFromTheDefaults) {
  GameHarness game(GameHarness::blank());
  // Has to come before start(), which is what meets the odd file.
  GetParam().make(game.recordsPath());
  game.start();
  json stored = game.storedRecords();
  EXPECT_EQ(stored["version"], 18);
  EXPECT_EQ(stored["paintItems"], 2);
  // The three cases that write text all use the key "a", so its absence shows that nothing of the
  // damaged file was carried over.
  EXPECT_FALSE(stored.contains("a"));
  // symlink_status looks at the entry itself without following it, so a link that was set aside
  // counts as a link, whatever it points to.
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(game.recordsPath() + ".bad")));
  // The new records must be a file of their own; saved through the old link, they would go to
  // /dev/zero.
  EXPECT_FALSE(std::filesystem::is_symlink(game.recordsPath()));
  std::string warning = game.warnings.str();
  EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 1) << warning;
  EXPECT_NE(warning.find(game.recordsPath() + ".bad"), std::string::npos) << warning;
}

// The cases fail a plain reader in different ways: deep nesting can exhaust the stack of a
// recursive parser, 2 << 20 makes a text of 2 MiB, /dev/zero has no end, and opening a pipe that
// has no writer blocks. The last argument names each test after its case, so a case's name may
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Records, RecordsOddFile,
    testing::Values(
        OddFile{"ObjectsNestedDeep", [](const std::string& p) { std::ofstream(p) << nestedObjects(100000); }},
        OddFile{"ArraysNestedDeep",
                [](const std::string& p) {
                  std::ofstream(p) << R"({"a": )" << std::string(10000, '[') << std::string(10000, ']') << "}";
                }},
        OddFile{"TooLarge",
                [](const std::string& p) { std::ofstream(p) << R"({"a": ")" << std::string(2 << 20, 'x') << "\"}"; }},
        OddFile{"LinkToDevZero", [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); }},
        OddFile{"NamedPipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        OddFile{"Folder", [](const std::string& p) { std::filesystem::create_directory(p); }}),
    [](const testing::TestParamInfo<OddFile>& info) { return std::string(info.param.name); });

std::string readText(const std::string& path) {
  // Binary mode, so that the bytes compare exactly, the ones that are not valid UTF-8 included. A
  // file that cannot be opened reads as empty text.
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(Records, AFileThatIsNotAnObjectIsSetAsideNotOverwritten) {
  // An array, null and a bare text are valid JSON, but they are treated like the cut object, the
  // empty file and the stray bytes, since records have to be an object.
  for (const std::string bad : {"{\"highscore\": 12", "[1, 2, 3]", "null", "\"text\"", "", "\xff\xfe{}"}) {
    GameHarness game(GameHarness::blank());
    json stored = startWith(game, bad);
    EXPECT_EQ(readText(game.recordsPath() + ".bad"), bad) << "the damaged file is kept as it was";
    EXPECT_EQ(stored["version"], 18);
    EXPECT_EQ(stored["paintItems"], 2);
    std::string warning = game.warnings.str();
    EXPECT_NE(warning.find(game.recordsPath()), std::string::npos) << warning;
    EXPECT_NE(warning.find(game.recordsPath() + ".bad"), std::string::npos) << warning;
    EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 1) << warning;
  }
}

// All starts share one folder, and writeRecords replaces the good file left by the start before.
// The names run .bad, .bad.1, .bad.2.
TEST(Records, EveryDamagedFileIsKeptUnderANameOfItsOwn) {
  testing_support::TempDir temp;
  testing_support::HarnessOptions options;
  options.dataDir = temp.path();
  options.firstScene = "blank";
  const std::string damaged[] = {"{\"highscore\": 900", "{\"highscore\": 12", "[]"};
  const std::string keptAs[] = {".bad", ".bad.1", ".bad.2"};
  for (std::size_t i = 0; i < std::size(damaged); ++i) {
    GameHarness game(options);
    game.writeRecords(damaged[i]);
    game.start();
    EXPECT_NE(game.warnings.str().find(game.recordsPath() + keptAs[i]), std::string::npos) << game.warnings.str();
  }
  // Looked at only after the last start, so a later damaged file that overwrote an earlier one
  // would be noticed.
  for (std::size_t i = 0; i < std::size(damaged); ++i)
    EXPECT_EQ(readText(temp.file("records.json") + keptAs[i]), damaged[i]) << keptAs[i];
}

// A save that opened its temporary path without care would write into the linked file, create a
// file at the link's target or block on the pipe.
TEST(Records, ASaveNeverWritesThroughAPlantedTemporaryFile) {
  struct Case {
    const char* what;
    std::function<void(const std::string& temp, const std::string& target)> plant;
  };
  const Case cases[] = {
      {"a link to a file",
       [](const std::string& t, const std::string& target) {
         std::ofstream(target) << "precious";
         std::filesystem::create_symlink(target, t);
       }},
      {"a link to a file not there yet",
       [](const std::string& t, const std::string& target) { std::filesystem::create_symlink(target, t); }},
      {"a named pipe", [](const std::string& t, const std::string&) { ASSERT_EQ(::mkfifo(t.c_str(), 0600), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameHarness game(GameHarness::blank());
    // A separate folder, so that the link leads out of the game's data.
    testing_support::TempDir elsewhere;
    std::string target = elsewhere.file("target");
    // Where the start-up's save writes first.
    std::string temp = engine::JsonStore(game.dataDir()).nextTemporaryPath("records.json");
    // Planted after the path is worked out and before the start, whose first save then meets it.
    c.plant(temp, target);
    // True in the first case alone, where the plant writes the target. In the second, the target
    // must still be missing after the save.
    bool existed = std::filesystem::exists(target);
    game.start();
    EXPECT_EQ(game.storedRecords()["version"], 18);
    // Plain exists() follows links and would call a dangling link absent; this check sees the link
    // itself.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(temp)));
    EXPECT_EQ(std::filesystem::exists(target), existed);
    if (existed) {
      EXPECT_EQ(readText(target), "precious");
    }
    // A planted file is got round without a word, because the save succeeds.
    EXPECT_TRUE(game.warnings.str().empty()) << game.warnings.str();
  }
}

TEST(Records, SavingWarnsOnceWhenItStartsToFailAndOnceWhenItWorksAgain) {
  GameHarness game(GameHarness::blank());
  game.start();
  ASSERT_TRUE(game.warnings.str().empty());
  // A folder in the way of the file makes every save fail; the file itself waits aside.
  std::string aside = game.recordsPath() + ".aside";
  std::filesystem::rename(game.recordsPath(), aside);
  std::filesystem::create_directory(game.recordsPath());
  // Three failing saves in a row, of which just the first may warn.
  for (int score : {10, 20, 30}) {
    game.globals.records.bests["highscore"] = score;
    game.globals.saveRecords();
  }
  std::string failing = game.warnings.str();
  EXPECT_EQ(std::count(failing.begin(), failing.end(), '\n'), 1) << failing;
  EXPECT_NE(failing.find("could not save"), std::string::npos) << failing;
  // A failed save loses nothing in memory; the latest score waits there for a save that works.
  EXPECT_EQ(game.globals.records.bests["highscore"], 30);

  // remove() deletes a folder only when it is empty, so this also relies on the failed saves
  // having left nothing inside.
  std::filesystem::remove(game.recordsPath());
  std::filesystem::rename(aside, game.recordsPath());
  // The file put back still holds the score of the first start, as none of 10, 20 and 30 reached
  // it.
  EXPECT_EQ(game.storedRecords()["highscore"], 0);
  for (int score : {40, 50}) {
    game.globals.records.bests["highscore"] = score;
    game.globals.saveRecords();
  }
  // Cuts off the earlier warning, so that only what was said since the folder went away is
  // counted.
  std::string working = game.warnings.str().substr(failing.size());
  EXPECT_EQ(std::count(working.begin(), working.end(), '\n'), 1) << working;
  EXPECT_NE(working.find("saved again"), std::string::npos) << working;
  EXPECT_EQ(game.storedRecords()["highscore"], 50);

  // A folder that can never be made: one warning for all of a run's saves.
  testing_support::TempDir temp;
  // A regular file stands where the parent folder should be, so making the data folder fails
  // whatever rights the user has.
  std::ofstream(temp.file("plain-file")) << "x";
  testing_support::HarnessOptions options;
  options.dataDir = temp.file("plain-file") + "/data";
  GameHarness nowhere(options);
  nowhere.start();
  nowhere.globals.records.bests["highscore"] = 40;
  nowhere.globals.saveRecords();
  std::string all = nowhere.warnings.str();
  // Covers the start-up's save and the one after it together.
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 1) << all;
  EXPECT_EQ(nowhere.globals.records.bests["highscore"], 40);
  // Start-up goes on to its scene even though nothing could be saved.
  EXPECT_EQ(nowhere.engine->scenes().currentName(), "dolve");
}

TEST(Records, AFolderRemovedDuringTheSessionIsMadeAgainByTheNextSave) {
  testing_support::TempDir temp;
  testing_support::HarnessOptions options = GameHarness::blank();
  // A folder inside the temporary one, so that the test can delete the whole data folder and leave
  // its parent in place.
  options.dataDir = temp.file("data");
  GameHarness game(options);
  game.start();
  // Takes the records file along with the folder, so the next save has to make both again.
  std::filesystem::remove_all(options.dataDir);
  game.globals.records.bests["highscore"] = 40;
  game.globals.saveRecords();
  EXPECT_EQ(game.storedRecords()["highscore"], 40) << "the session's progress is on disk again";
  EXPECT_EQ(game.warnings.str(), "");
}

// tutorialComplete alone decides: in the second case movesPlayed is true, yet the tutorial still
// comes first.
TEST(Records, TheFirstSceneFollowsTheTutorialFlag) {
  struct Case {
    const char* stored;
    std::string expected;
  };
  const Case cases[] = {
      {nullptr, "howtoplay1"},  // first launch
      {R"({"tutorialComplete": false, "movesPlayed": true})", "howtoplay1"},
      {R"({"tutorialComplete": true})", "menu"},
  };
  for (const Case& c : cases) {
    testing_support::HarnessOptions launch;
    // An empty name leaves the choice of scene to the game; other tests name "blank" here and
    // would bypass it.
    launch.firstScene = "";
    GameHarness game(launch);
    // A null entry writes no file at all, which is what a first launch finds.
    if (c.stored) game.writeRecords(c.stored);
    game.start();
    EXPECT_EQ(game.engine->scenes().currentName(), c.expected);
    // Asked directly as well, firstScene has to give the same answer after the start as the scene
    // that was opened.
    EXPECT_EQ(dolve::firstScene(game.globals), c.expected);
  }
}

}  // namespace
