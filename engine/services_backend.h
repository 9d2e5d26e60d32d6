#pragma once
/// What a game-services backend keeps for the local player: whether the player can sign in,
/// the achievements unlocked (with when), and every score submitted to a leaderboard (with
/// when). The client (engine/services.h) asks it synchronously and answers the game later.
/// A phone would put Google Play Games or Game Center behind it; the desktop has a local
/// profile (engine/local).

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace engine {

/// One submitted score, as a leaderboard lists it.
struct ScoreEntry {
  std::string player;
  long long value = 0;
  double timeMs = 0;    ///< when it was submitted, ms since 1970-01-01 (the engine's clock)
  bool latest = false;  ///< the board's most recent submission
};

class ServicesBackend {
 public:
  virtual ~ServicesBackend() = default;
  /// False when the profile can't be used at all; every sign-in then fails.
  virtual bool available() const = 0;
  /// The local player's display name.
  virtual std::string playerName() const = 0;
  /// Keeps a score; false when it could not be stored.
  virtual bool addScore(const std::string& board, long long value, double timeMs) = 0;
  /// Unlocks an achievement; unlocking one already unlocked keeps its first time and succeeds.
  virtual bool unlock(const std::string& id, double timeMs) = 0;
  /// The n best scores of a board, best first; of equal scores the earlier first.
  virtual std::vector<ScoreEntry> best(const std::string& board, int n) const = 0;
  /// Every unlocked achievement with the time it was unlocked.
  virtual std::map<std::string, double> unlocked() const = 0;
};

}  // namespace engine
