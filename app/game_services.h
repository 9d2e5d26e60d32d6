#pragma once
/// The game services as the screens use them: scores, unlocks, the two views, the answer of a
/// sign-in and whether the player is signed in. The game's own talks to the engine's client
/// (app/services.h, installed at start-up); a test puts one of its own in globals.services.

#include <optional>
#include <string>

#include "engine/services_backend.h"

namespace dolve {

/// The outcome of a sign-in attempt, as the game-services client reports it.
struct SignInResult {
  bool isError = false;  ///< Android: the attempt failed
  bool data = false;     ///< iOS: the local player is signed in
};

class Services {
 public:
  virtual ~Services() = default;

  /// Signed in; only a sign-in's answer sets it and only signOut clears it.
  virtual bool isGameNetwork() const = 0;
  /// Earned achievements were sent once since launch.
  virtual bool gameNetworkInitSync() const = 0;
  /// Sends a finished game's score to a leaderboard with its round's record (empty: a round
  /// that cannot be checked, kept locally only) and its id (a round that ends again, carried on
  /// after a kill before it was counted, keeps one score); nothing waits for the answer.
  virtual void submitHighscore(const std::string& board, int score, const std::string& record,
                               const std::string& round) = 0;
  /// The server's ticket for the round starting now, which ranks it; none: the round stays in
  /// the local profile.
  virtual std::optional<engine::Ticket> takeTicket() { return std::nullopt; }
  /// Unlocks an achievement; nothing waits for the answer.
  virtual void submitAchievement(const std::string& id) = 0;
  /// Opens the leaderboards view (on one board where the platform can), or offers a sign-in.
  virtual void showLeaderboards(std::optional<std::string> board) = 0;
  /// Opens the achievements view, or offers a sign-in.
  virtual void showAchievements() = 0;
  /// The answer of a sign-in, whichever screen is on display.
  virtual void gameNetworkLoginCallback(const SignInResult& result) = 0;
  /// The player signs out: at once, without waiting for the services to answer.
  virtual void signOut() = 0;
};

}  // namespace dolve
