// The short random-touch soak of `make test`: a few thousand touches on each platform, over
// every scene, launch after launch. `make soak` runs the long one (tests/soak/soak_main.cpp).

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <iostream>

#include "scenes/registry.h"
#include "tests/soak/soak.h"
#include "tests/support/sdl_images_test.h"
#include "tests/support/temp_dir.h"

namespace {

/// A platform and the shape of its screen.
struct Device {
  engine::Platform platform;
  float w = 640, h = 960;
};

void PrintTo(const Device& d, std::ostream* os) { *os << engine::platformName(d.platform) << " " << d.w << "x" << d.h; }

class SoakTest : public testing_support::SdlImagesTest<Device> {};

TEST_P(SoakTest, ThousandsOfRandomTouchesBreakNothing) {
  testing_support::TempDir dir;
  soak::Options o;
  o.platform = GetParam().platform;
  o.contentWidth = GetParam().w, o.contentHeight = GetParam().h;
  o.seed = 20261223;
  o.touches = 7000;
  o.assetsDir = DOLVE_ASSETS_PATH;
  o.workDir = dir.path();
  soak::Result r = soak::run(o);
  EXPECT_TRUE(r.failure.empty()) << r.failure;
  EXPECT_GE(r.touches, o.touches);
  EXPECT_GT(r.rounds, 0);
  EXPECT_GT(r.boardChecks, 0);
  // Each scene opens a launch of its own, so every one of them is covered.
  EXPECT_GE(r.scenesSeen, static_cast<int>(dolve::sceneNames().size()));
  std::cout << "[ soak     ] " << engine::platformName(o.platform) << " " << o.contentWidth << "x" << o.contentHeight
            << ": " << r.touches << " touches, " << r.steps << " steps, " << r.launches << " launches, " << r.rounds
            << " rounds, " << r.boardChecks << " boards at rest, " << r.scenesSeen << " scenes\n";
}

// Each platform on the full content area, and one on a tall phone's (9:19.5 shows 443 of the 640
// units across).
INSTANTIATE_TEST_SUITE_P(Platforms, SoakTest,
                         testing::Values(Device{engine::Platform::Android}, Device{engine::Platform::iOS},
                                         Device{engine::Platform::Other}, Device{engine::Platform::Android, 443, 960}),
                         [](const testing::TestParamInfo<Device>& info) {
                           std::string name = engine::platformName(info.param.platform);
                           if (info.param.w != 640 || info.param.h != 960)
                             name += "_" + std::to_string(static_cast<int>(info.param.w)) + "x" +
                                     std::to_string(static_cast<int>(info.param.h));
                           return name;
                         });

}  // namespace
