#pragma once
/// Settings supplied with the game: service keys and identifiers, the game's web address and
/// its store pages. They are data, kept in one place, not scattered through the code.

#include <string>

namespace dolve {

struct GameConfig {
  std::string androidAnalyticsKey;  ///< 20 upper-case letters and digits
  std::string iosAnalyticsKey;
  std::string highscoreID, timedscoreID, speedscoreID;  ///< leaderboards
  std::string firstgameID, combo5ID, combo10ID, combo15ID, score100ID, score200ID, score300ID, games25ID, games50ID,
      games100ID, sharedID;      ///< achievements
  std::string webAddress;        ///< appended to every share
  std::string androidStorePage;  ///< the game's Google Play page
  std::string iosStorePage;      ///< the game's App Store review page
};

/// The configuration the game ships with.
const GameConfig& gameConfig();

}  // namespace dolve
