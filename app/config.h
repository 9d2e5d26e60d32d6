#pragma once
/// Settings supplied with the game: service keys and the achievements' identifiers (the
/// leaderboards' are in the modes' rows), the game's web address and its store pages. They are data, kept in one place, not scattered through the code.

#include <map>
#include <string>
#include <string_view>

#include "engine/types.h"

namespace dolve {

struct GameConfig {
  std::string androidAnalyticsKey;  ///< 20 upper-case letters and digits
  std::string iosAnalyticsKey;
  /// The achievements' identifiers on the game services, by their records key ("combo5");
  /// the achievement table reads them.
  std::map<std::string, std::string, std::less<>> achievementIDs;
  std::string webAddress;        ///< appended to every share
  std::string androidStorePage;  ///< the game's Google Play page
  std::string iosStorePage;      ///< the game's App Store review page
};

/// The configuration the game ships with.
const GameConfig& gameConfig();

/// The store page for rating the game: its Google Play listing on Android, its App Store
/// review page everywhere else.
const std::string& storePage(engine::Platform platform);

/// The service identifier of an achievement's records key; throws std::out_of_range when the
/// configuration has none, so a row without an identifier fails the first test that reads it.
std::string_view achievementID(std::string_view key);

}  // namespace dolve
