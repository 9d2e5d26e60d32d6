#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/records.h"
#include "tests/support/game_harness.h"

namespace {

using nlohmann::json;
using testing_support::GameHarness;

json startWith(GameHarness& game, const std::string& file) {
  game.writeRecords(file);
  game.start();
  return game.storedRecords();
}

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
      {"version", 17},
  };
  EXPECT_EQ(stored, expected);
  EXPECT_EQ(game.globals.totalPaint, 2);
  EXPECT_EQ(game.globals.totalExtend, 2);
  EXPECT_TRUE(game.warnings.str().empty());
  // No temporary file is left behind by the atomic save.
  EXPECT_FALSE(std::filesystem::exists(game.recordsPath() + ".tmp"));
}

TEST(Records, UpgradeAddsPowerUpsOnlyForVersionsBelowThirteen) {
  struct Case {
    std::string file;
    int paint, extend;
  };
  const std::string flags = R"("score100": true, "score300": true, "combo10": true, "games25": true, "shared": true)";
  const Case cases[] = {
      {R"({"version": 12, )" + flags + R"(, "paintItems": 5, "extendItems": 1})", 6, 3},
      {R"({"version": 13, )" + flags + R"(, "paintItems": 5, "extendItems": 1})", 5, 1},
      {R"({"version": 16, )" + flags + R"(, "paintItems": 5, "extendItems": 1})", 5, 1},
      {R"({)" + flags + R"(, "paintItems": 5, "extendItems": 1})", 5, 1},  // no version: no upgrade
      {R"({"version": 10, "combo5": true})", 3, 2},                        // stock absent: defaults first
      {R"({"version": "12", "combo5": true})", 2, 2},                      // a version that is no number
  };
  for (const Case& c : cases) {
    GameHarness game(GameHarness::blank());
    json stored = startWith(game, c.file);
    EXPECT_EQ(stored["paintItems"], c.paint) << c.file;
    EXPECT_EQ(stored["extendItems"], c.extend) << c.file;
    EXPECT_EQ(stored["version"], 17) << c.file;
    EXPECT_EQ(game.globals.totalPaint, c.paint) << c.file;
    EXPECT_EQ(game.globals.totalExtend, c.extend) << c.file;

    // A second start reads version 17 and changes nothing.
    testing_support::HarnessOptions again;
    again.dataDir = game.dataDir();
    again.firstScene = "blank";
    GameHarness restarted(again);
    restarted.start();
    EXPECT_EQ(restarted.storedRecords(), stored) << c.file;
  }
}

TEST(Records, StoredValuesWinOverDefaultsAndSeedGlobals) {
  GameHarness game(GameHarness::blank());
  json stored = startWith(game, R"({"soundEnabled": false, "vibrateEnabled": false, "paintItems": 0,
                                    "highscore": 250, "timedscore": 40, "speedscore": 7, "gamesPlayed": 9})");
  EXPECT_EQ(stored["soundEnabled"], false);
  EXPECT_FALSE(game.globals.soundEnabled);
  EXPECT_FALSE(game.globals.vibrateEnabled);
  EXPECT_EQ(game.globals.totalPaint, 0);
  EXPECT_EQ(game.globals.currentHighScore, 250);
  EXPECT_EQ(game.globals.currentTimedScore, 40);
  EXPECT_EQ(game.globals.currentSpeedScore, 7);
  EXPECT_EQ(game.globals.gamesPlayed, 9);
}

TEST(Records, UnknownKeysSurviveStartAndLaterSaves) {
  GameHarness game(GameHarness::blank());
  json stored = startWith(game, R"({"cloudId": "abc", "nested": {"a": [1, 2]}, "highscore": 3})");
  EXPECT_EQ(stored["cloudId"], "abc");
  EXPECT_EQ(stored["nested"], (json{{"a", {1, 2}}}));

  game.globals.records.highscore = 99;
  game.globals.saveRecords();
  stored = game.storedRecords();
  EXPECT_EQ(stored["highscore"], 99);
  EXPECT_EQ(stored["cloudId"], "abc");
}

TEST(Records, ValuesOfTheWrongTypeReadAsAbsent) {
  GameHarness game(GameHarness::blank());
  json stored = startWith(game, R"({"highscore": "120", "soundEnabled": 0, "paintItems": 2.5,
                                    "extendItems": 1e300, "gamesPlayed": null, "combo5": "yes",
                                    "timedscore": 14.0, "speedscore": -3})");
  EXPECT_EQ(stored["highscore"], 0);
  EXPECT_EQ(stored["soundEnabled"], true);
  EXPECT_EQ(stored["paintItems"], 2);
  EXPECT_EQ(stored["extendItems"], 2);
  EXPECT_EQ(stored["gamesPlayed"], 0);
  EXPECT_EQ(stored["combo5"], false);
  EXPECT_EQ(stored["timedscore"], 14);  // a whole number written as a float is still a number
  EXPECT_EQ(stored["speedscore"], -3);
  EXPECT_TRUE(game.warnings.str().empty());
}

TEST(Records, AFileThatIsNotAnObjectIsSetAsideNotOverwritten) {
  for (const std::string bad : {"{\"highscore\": 12", "[1, 2, 3]", "null", "\"text\"", "", "\xff\xfe{}"}) {
    GameHarness game(GameHarness::blank());
    std::ofstream(game.recordsPath() + ".bad") << "an older damaged file";
    json stored = startWith(game, bad);

    std::ifstream kept(game.recordsPath() + ".bad");
    std::string keptText((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(keptText, bad) << "the damaged file is kept as it was, replacing the older one";
    EXPECT_EQ(stored["version"], 17);
    EXPECT_EQ(stored["paintItems"], 2);
    std::string warning = game.warnings.str();
    EXPECT_NE(warning.find(game.recordsPath()), std::string::npos) << warning;
    EXPECT_NE(warning.find(game.recordsPath() + ".bad"), std::string::npos) << warning;
    EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 1) << warning;
  }
}

TEST(Records, AFailedSaveWarnsOnceAndTheGameKeepsItsRecords) {
  testing_support::TempDir temp;
  std::ofstream(temp.file("plain-file")) << "x";
  testing_support::HarnessOptions options;
  options.dataDir = temp.file("plain-file") + "/data";  // can never be created
  GameHarness game(options);
  game.start();
  // One warning for the stamp saved at start, one for the first-play flag the board saves.
  std::string first = game.warnings.str();
  auto lines = std::count(first.begin(), first.end(), '\n');
  EXPECT_EQ(lines, 2) << first;
  EXPECT_NE(first.find("could not save"), std::string::npos);

  game.globals.records.highscore = 40;
  game.globals.saveRecords();
  std::string all = game.warnings.str();
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), lines + 1);
  EXPECT_EQ(game.globals.records.highscore, 40);
  EXPECT_EQ(game.engine->scenes().currentName(), "dolve");
}

TEST(Records, TheFirstSceneFollowsTheTutorialFlag) {
  struct Case {
    bool tutorialComplete;
    bool menuExists;
    std::string expected;
  };
  const Case cases[] = {
      {false, true, "howtoplay1"},
      {true, true, "menu"},
      {false, false, "dolve"},  // until the menu and the tutorial exist, the board stands in
      {true, false, "dolve"},
  };
  for (const Case& c : cases) {
    GameHarness game(GameHarness::blank());
    game.start();
    engine::SceneManager& scenes = game.engine->scenes();
    if (c.menuExists) {
      for (std::string name : {"menu", "howtoplay1"})
        scenes.add(name, [](engine::Engine& e) { return std::make_unique<engine::Scene>(e); });
    }
    game.globals.records.tutorialComplete = c.tutorialComplete;
    EXPECT_EQ(dolve::firstScene(scenes, game.globals), c.expected);
  }
}

}  // namespace
