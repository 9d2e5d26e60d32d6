#pragma once
/// The looks every screen shares: the title bar, the buttons and share icons, the fonts and
/// text colours, and the places of the achievement screen. Built once at start-up for the
/// visible width (makeTheme); nothing changes it after.

#include <string>

#include "app/point.h"
#include "engine/types.h"

namespace dolve {

struct Theme {
  engine::Color titleBarColor{0.2f, 0.2f, 0.2f, 1};
  float titleBarHeight = 110;
  float titleOffscreen = -200;
  Point titlePos{320, 54};
  std::string titleFontFace = "VarelaRound-Regular";
  float titleFontSize = 40;
  engine::Color titleFontColor{1, 1, 1, 1};
  float buttonW = 370, buttonH = 74;
  std::string buttonFontFace = "VarelaRound-Regular";
  float buttonFontSize = 28;
  engine::Color buttonFontColor{1, 1, 1, 1};
  engine::Color buttonOverColor{1, 1, 1, 0.8f};
  float shareW = 84, shareH = 84;
  std::string gameScoreFont = "Oswald-Light";
  std::string gameLabelFont = "VarelaRound-Regular";
  std::string endScoreFont = "Oswald-Light";
  std::string countFont = "DejaVuSans-Bold";  ///< the bold system font of the stock counts
  std::string subtitleFontFace = "Oswald-Light";
  float subtitleFontSize = 54;
  std::string copyFontFace = "VarelaRound-Regular";
  float copyFontSize = 28;
  engine::Color copyFontColor;
  float copyW = 450;
  engine::Color newHighFontColor;
  engine::Color achievementTitleColor{1, 1, 1, 1};
  Point achievementPos{320, 180};
  float achievementImageOffset = 0;
  float achievementTextOffset = 55;
  float achievementBonusOffset = 40;
  float achievementSocialOffset = 200;
  float achievementAndroidOffset = 195, achievementAppleOffset = 210, achievementDefaultOffset = 160;
};

/// The theme of content w units wide: the title and the achievement centred, the running
/// texts kept 15 units clear of either edge on a narrow phone.
Theme makeTheme(float w);

}  // namespace dolve
