/*
 * Fills in the theme fields that depend on the width or on convertRGB.
 */
#include "app/theme.h"

#include <algorithm>

#include "app/helpers.h"

namespace dolve {

Theme makeTheme(float w) {
  Theme t;
  t.titleBarColor = convertRGB(51, 51, 51, 1);
  t.titlePos = {w / 2, 54};
  t.copyFontColor = convertRGB(153, 153, 153, 1);
  t.newHighFontColor = convertRGB(255, 153, 204, 1);
  t.achievementPos = {w / 2, 180};
  // Below w = 480 the default 450 shrinks: 400 gives 370.
  t.copyW = std::min(t.copyW, w - 30);
  return t;
}

}  // namespace dolve
