/*
 * Pins down small numeric helpers with tables of values and then checks, on a started game, what
 * start-up puts into the shared globals. The plain functions need no engine. Spacing, theme, block
 * size and analytics are read through a harness, and start() has to run first because the tests
 * expect its results in the globals. Analytics is checked twice, in the engine's event list and in
 * the file in the data folder.
 */
#include "app/helpers.h"

#include <gtest/gtest.h>

#include "tests/support/game_harness.h"

namespace {

using dolve::mathRound;

TEST(ConvertRGB, ScalesTheThreeColoursAndPassesAlphaThrough) {
  engine::Color c = dolve::convertRGB(255, 153, 204, 1);
  // Colours are divided by 255: 153 / 255 = 0.6 and 204 / 255 = 0.8. Alpha is already a fraction,
  // so 0.5 stays 0.5.
  EXPECT_FLOAT_EQ(c.r, 1);
  EXPECT_FLOAT_EQ(c.g, 0.6f);
  EXPECT_FLOAT_EQ(c.b, 0.8f);
  EXPECT_FLOAT_EQ(c.a, 1);
  EXPECT_FLOAT_EQ(dolve::convertRGB(51, 51, 51, 0.5f).a, 0.5f);
  EXPECT_FLOAT_EQ(dolve::convertRGB(51, 51, 51, 0.5f).r, 0.2f);
}

TEST(MathRound, RoundsHalvesTowardsPositiveInfinity) {
  struct Case {
    double value;
    std::optional<int> places;
    double expected;
  };
  // A half goes up, not away from zero, so -2.5 gives -2 while 2.5 gives 3. With two places 0.125
  // becomes 12.5, then 13, then 0.13. A negative count of places rounds to a whole number, like an
  // absent one.
  const Case cases[] = {
      {2.5, std::nullopt, 3},
      {-2.5, std::nullopt, -2},
      {2.4999, std::nullopt, 2},
      {1.234, 2, 1.23},
      {3.7, 0, 4},
      {3.7, std::nullopt, 4},
      {-0.5, std::nullopt, 0},
      {1.005, -1, 1},
      {0.125, 2, 0.13},
      {-1.5, std::nullopt, -1},
      {7, std::nullopt, 7},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(mathRound(c.value, c.places), c.expected) << c.value;
}

TEST(BlockSize, IsOneOnlyOnAnUnenlargedIosScreen) {
  struct Case {
    engine::Platform platform;
    float pixelsPerUnit;
    float expected;
  };
  // The bound is inclusive: on iOS a scale of 1 still gives the full block, and 1.01 gives 0.88.
  const Case cases[] = {
      {engine::Platform::iOS, 1, 1},         {engine::Platform::iOS, 0.5f, 1},
      {engine::Platform::iOS, 2, 0.88f},     {engine::Platform::iOS, 1.01f, 0.88f},
      {engine::Platform::Android, 1, 0.88f}, {engine::Platform::Android, 0.5f, 0.88f},
      {engine::Platform::Other, 1, 0.88f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(dolve::blockSize(c.platform, c.pixelsPerUnit), c.expected);
}

TEST(Globals, SpacingAndThemeFollowTheVisibleWidth) {
  struct Case {
    float w;
    float spacing;
  };
  // Spacing is 15 percent of the width: 640 gives 96 and 540 gives 81.
  for (Case c : {Case{640, 96}, Case{540, 81}}) {
    testing_support::HarnessOptions options = testing_support::GameHarness::blank();
    options.w = c.w;
    testing_support::GameHarness game(options);
    game.start();
    EXPECT_EQ(game.globals.spacing, c.spacing);
    EXPECT_EQ(game.globals.theme.titlePos.x, c.w / 2);
    EXPECT_EQ(game.globals.theme.achievementPos.x, c.w / 2);
    EXPECT_FLOAT_EQ(game.globals.theme.copyFontColor.r, 0.6f);
    EXPECT_FLOAT_EQ(game.globals.theme.titleBarColor.g, 0.2f);
  }
}

TEST(Globals, BlockSizeSlotFollowsThePlatform) {
  testing_support::HarnessOptions ios = testing_support::GameHarness::blank();
  ios.platform = engine::Platform::iOS;
  testing_support::GameHarness small(ios);
  small.start();
  EXPECT_FLOAT_EQ(small.globals.blockSize(), 1);

  ios.pixelScale = 2;
  testing_support::GameHarness large(ios);
  large.start();
  EXPECT_FLOAT_EQ(large.globals.blockSize(), 0.88f);
}

TEST(Analytics, EventsCarryTheirNameAndOnePointsParameter) {
  testing_support::GameHarness game(testing_support::GameHarness::blank());
  game.start();
  game.globals.analyticsEvent("Game Start");
  game.globals.analyticsScore("Moves Score", "100-199");

  auto events = game.engine->events().ofType("analytics");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["name"], "Game Start");
  EXPECT_TRUE(events[0]["params"].empty());
  EXPECT_EQ(events[1]["params"], (nlohmann::json{{"Points", "100-199"}}));

  // One JSON line each in the documents folder.
  std::ifstream in(game.dataDir() + "/analytics.jsonl");
  std::string line;
  std::vector<nlohmann::json> lines;
  while (std::getline(in, line)) lines.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1]["name"], "Moves Score");
  EXPECT_EQ(lines[1]["params"]["Points"], "100-199");
  // The time changes from run to run, so only its type is checked.
  EXPECT_TRUE(lines[1]["time"].is_number());
}

}  // namespace
