/*
 * Keeps the shipped settings in one constant object and answers lookups from it. The two lookups
 * reach it through gameConfig and return a reference or a view into it, so no text is copied.
 */
#include "app/config.h"

#include <stdexcept>

namespace dolve {

const GameConfig& gameConfig() {
  // Built on the first call and never changed, so what the lookups return stays valid until
  // statics are destroyed at exit.
  static const GameConfig config{
      .androidAnalyticsKey = "DV7K2M9Q4XR8T1B6N3PA",
      .iosAnalyticsKey = "DV3H8J5W2LC9F6Z1Y4QE",
      .achievementIDs =
          {
              {"firstgame", "CgkDolveAchv0001"},
              {"combo5", "CgkDolveAchv0002"},
              {"combo10", "CgkDolveAchv0003"},
              {"combo15", "CgkDolveAchv0004"},
              {"score100", "CgkDolveAchv0005"},
              {"score200", "CgkDolveAchv0006"},
              {"score300", "CgkDolveAchv0007"},
              {"games25", "CgkDolveAchv0008"},
              {"games50", "CgkDolveAchv0009"},
              {"games100", "CgkDolveAchv0010"},
              {"shared", "CgkDolveAchv0011"},
          },
      .webAddress = "https://dolve.game",
      .androidStorePage = "https://play.google.com/store/apps/details?id=game.dolve",
      .iosStorePage = "https://apps.apple.com/app/id1000000017?action=write-review",
  };
  return config;
}

std::string_view achievementID(std::string_view key) {
  const auto& ids = gameConfig().achievementIDs;
  // The map's std::less<> lets find take the string_view without building a std::string.
  auto it = ids.find(key);
  // The key becomes a std::string so that it can be joined to the literal with +.
  if (it == ids.end()) throw std::out_of_range("no service identifier for achievement " + std::string(key));
  return it->second;
}

const std::string& storePage(engine::Platform platform) {
  const GameConfig& c = gameConfig();
  return platform == engine::Platform::Android ? c.androidStorePage : c.iosStorePage;
}

}  // namespace dolve
