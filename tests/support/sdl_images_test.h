#pragma once
/// A parameterized test that loads the game's pictures: SDL and SDL_image are up for each case
/// and down after it, as a launch of the game has them.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

namespace testing_support {

template <class Param>
class SdlImagesTest : public testing::TestWithParam<Param> {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(0), 0) << SDL_GetError();
    IMG_Init(IMG_INIT_PNG);
  }
  void TearDown() override {
    IMG_Quit();
    SDL_Quit();
  }
};

}  // namespace testing_support
