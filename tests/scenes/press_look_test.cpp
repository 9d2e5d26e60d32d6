// A press look ends with its touch, wherever the touch ends: the pause button and the two
// power-up buttons grey while a touch that began on them lasts, and are white again once it
// ends off them, off the screen, or is taken away.

#include <gtest/gtest.h>

#include "tests/support/game_screen_fixture.h"

namespace {

using testing_support::Point;

class PressLook : public testing_support::GameScreenTest {};

enum class Control { Pause, Extend, Paint };
enum class Ending { OnTheBoard, OffTheBottom, OnTheOtherPowerUp, TakenAway };

TEST_F(PressLook, EndsWithTheTouchWhereverItEnds) {
  const engine::Color white{1, 1, 1, 1}, grey{0.8f, 0.8f, 0.8f, 1};
  for (const char* scene : {"dolve", "dolve-timed"})
    for (Control control : {Control::Pause, Control::Extend, Control::Paint})
      for (Ending ending : {Ending::OnTheBoard, Ending::OffTheBottom, Ending::OnTheOtherPowerUp, Ending::TakenAway}) {
        SCOPED_TRACE(std::string(scene) + " control " + std::to_string(static_cast<int>(control)) + " ending " +
                     std::to_string(static_cast<int>(ending)));
        startMode(scene);
        Point at = control == Control::Pause    ? pauseButton()
                   : control == Control::Extend ? extendButton()
                                                : paintButton();
        auto hits = eng().touches().hits(at.x, at.y);
        ASSERT_FALSE(hits.empty());
        engine::DisplayObject& button = *hits.front();
        int extendStock = g().totalExtend, paintStock = g().totalPaint;

        eng().touchBegan(at.x, at.y);
        game->frame();
        ASSERT_EQ(button.tint, grey);
        Point off = ending == Ending::OnTheBoard     ? cell(2, 3)
                    : ending == Ending::OffTheBottom ? Point{at.x, g().h + 50}
                    : control == Control::Paint      ? extendButton()
                                                     : paintButton();
        eng().touchMoved(off.x, off.y);
        game->frame();
        if (ending == Ending::TakenAway)
          eng().touchCancelled();
        else
          eng().touchEnded(off.x, off.y);
        game->frame();
        EXPECT_EQ(button.tint, white);
        // And it did nothing (a release over the other power-up is that one's own press).
        if (ending == Ending::OnTheOtherPowerUp) continue;
        game->wait(600);
        EXPECT_FALSE(screen().paused());
        EXPECT_FALSE(round().paintMode());
        EXPECT_EQ(g().totalExtend, extendStock);
        EXPECT_EQ(g().totalPaint, paintStock);
      }
}

}  // namespace
