// What keeps a game screen's loop awake: only work to do at every frame (a held block, speed
// mode's shrinking blocks), never a board at rest nor a paused one.

#include <gtest/gtest.h>

#include "engine/redraw.h"
#include "tests/support/game_screen_fixture.h"

namespace {

class Resting : public testing_support::GameScreenTest {
 protected:
  /// True when the engine next has work at the very next frame.
  bool wantsNextFrame() {
    auto due = engine::nextWork(eng());
    return due && *due <= eng().clock().nextFrameTime();
  }
};

TEST_F(Resting, OnlyAHeldBlockOrShrinkingBlocksWakeTheLoopAtEveryFrame) {
  struct Case {
    const char* scene;
    bool paused;
    bool frames;
  };
  const Case cases[] = {
      {"dolve", false, false},      {"dolve", true, false},       {"dolve-timed", false, false},
      {"dolve-timed", true, false}, {"dolve-speed", false, true}, {"dolve-speed", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + (c.paused ? ", paused" : ", in play"));
    startMode(c.scene);
    game->wait(1000);
    if (c.paused) {
      press(pauseButton());
      game->wait(1000);  // the pause menu slid in
      ASSERT_TRUE(screen().paused());
    }
    EXPECT_EQ(wantsNextFrame(), c.frames);
    if (!c.paused) {
      // A block held under a still finger moves nothing, yet it must follow the finger's next move.
      testing_support::Point p = cell(2, 3);
      eng().touchBegan(p.x, p.y);
      game->frame();
      ASSERT_TRUE(board().selectedBlock());
      eng().touchEnded(p.x, p.y);
      game->wait(1000);
      EXPECT_EQ(wantsNextFrame(), c.frames) << "once the tap has resolved";
    }
  }
}

}  // namespace
