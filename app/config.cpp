#include "app/config.h"

namespace dolve {

const GameConfig& gameConfig() {
  static const GameConfig config{
      .androidAnalyticsKey = "DV7K2M9Q4XR8T1B6N3PA",
      .iosAnalyticsKey = "DV3H8J5W2LC9F6Z1Y4QE",
      .highscoreID = "CgkDolveBoard001",
      .timedscoreID = "CgkDolveBoard002",
      .speedscoreID = "CgkDolveBoard003",
      .firstgameID = "CgkDolveAchv0001",
      .combo5ID = "CgkDolveAchv0002",
      .combo10ID = "CgkDolveAchv0003",
      .combo15ID = "CgkDolveAchv0004",
      .score100ID = "CgkDolveAchv0005",
      .score200ID = "CgkDolveAchv0006",
      .score300ID = "CgkDolveAchv0007",
      .games25ID = "CgkDolveAchv0008",
      .games50ID = "CgkDolveAchv0009",
      .games100ID = "CgkDolveAchv0010",
      .sharedID = "CgkDolveAchv0011",
      .webAddress = "https://dolve.game",
      .androidStorePage = "https://play.google.com/store/apps/details?id=game.dolve",
      .iosStorePage = "https://apps.apple.com/app/id1000000017?action=write-review",
  };
  return config;
}

}  // namespace dolve
