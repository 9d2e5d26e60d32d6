#pragma once
/// What a game-services backend keeps for the local player: whether the player can sign in,
/// the achievements unlocked (with when), and every score submitted to a leaderboard (with
/// when). The client (engine/services.h) asks it synchronously and answers the game later.
/// A phone would put Google Play Games or Game Center behind it; the desktop has a local
/// profile (engine/local).

#include <cstdint>
#include <functional>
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

/// A place on a shared leaderboard: ranks are by score, equal scores share a rank.
struct RankedEntry {
  long long rank = 0;
  std::string player;
  long long value = 0;
  double timeMs = 0;  ///< when the player reached it, ms since 1970-01-01
  bool me = false;    ///< the local player's own entry
  std::string tag;    ///< tells the player apart from others of the same name; empty when the name is theirs alone
  std::string round;  ///< the server's id of the round that made the score, to watch; empty when it keeps none
};

/// A ticket the game's server issued for one ranked round: the round's board grows from its
/// seed, and its record, sent with the score, names the id. Good once, until it expires.
struct Ticket {
  std::string id;
  std::int64_t seed = 0;
  double expiresAtMs = 0;  ///< ms since 1970-01-01, real time
  bool operator==(const Ticket&) const = default;
};

/// The day's board as the server last told it: one moves board a UTC day, the same for every
/// account, whose rounds start from its ticket; an account's first finished round of it is its
/// score for the day, and later ones count nowhere.
struct DayBoard {
  std::string board;      ///< the leaderboard its scores go to
  std::string day;        ///< its UTC date, "d2027-01-03"
  Ticket ticket;          ///< its id and seed, every account's
  double endsAtMs = 0;    ///< when the next day's board comes, ms since 1970, real time
  bool played = false;    ///< the account has finished a round of it (kept, or waiting to be sent)
  long long place = 0;    ///< the account's place among the day's players; 0 until the server says
  long long players = 0;  ///< how many have played it
  long long streak = 0;   ///< days in a row the account played the day's board
};

/// Which scores a shared leaderboard ranks.
/// Today is the day's board's only one (DayBoard), and the other boards have none.
enum class BoardScope { AllTime, ThisWeek, Today };

/// A shared leaderboard as the server last told it.
struct Standing {
  std::vector<RankedEntry> top;     ///< the ten best players
  std::vector<RankedEntry> around;  ///< the local player's place with two above and two below
  long long players = 0;
  std::string note;      ///< why the server showed no board (it refused the request); empty when it did
  long long streak = 0;  ///< on the day's board: days in a row the account played it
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
  /// Keeps a score with the record of the round that made it, for a server that checks every
  /// score by playing its round again; a backend that checks nothing keeps the score alone.
  /// An empty record is a round that cannot be checked: it is kept here, never sent. A round
  /// has one score whatever happens to it: a round whose id was kept before (it ended, the game
  /// was killed before counting it, and it ended again when carried on) replaces that score.
  /// An empty id is a score of its own.
  virtual bool addRecordedScore(const std::string& board, long long value, double timeMs, const std::string& record,
                                const std::string& round) {
    (void)record, (void)round;
    return addScore(board, value, timeMs);
  }
  /// The record of the round that made the board's best score, kept so that the player can
  /// watch it; empty when none is kept.
  virtual std::string bestRecord(const std::string& board) const {
    (void)board;
    return {};
  }
  /// Unlocks an achievement; unlocking one already unlocked keeps its first time and succeeds.
  virtual bool unlock(const std::string& id, double timeMs) = 0;
  /// The n best scores of a board, best first; of equal scores the earlier first.
  virtual std::vector<ScoreEntry> best(const std::string& board, int n) const = 0;
  /// Every unlocked achievement with the time it was unlocked.
  virtual std::map<std::string, double> unlocked() const = 0;

  // A backend on a server shared with other players; the local profile has none of this.

  /// True when the leaderboards are shared with other players (and the views show standings).
  virtual bool shared() const { return false; }
  /// True while the server cannot be reached (or answers too slowly).
  virtual bool offline() const { return false; }
  /// Asks the server for a leaderboard's standing; the answer comes through poll().
  virtual void refresh(const std::string& board, BoardScope scope) { (void)board, (void)scope; }
  /// Asks the server for the account's unlocks, which another device of the account may have
  /// added; the answer comes through poll().
  virtual void refreshUnlocks() {}
  /// The last standing heard for a board, or null.
  virtual const Standing* standing(const std::string& board, BoardScope scope) const {
    (void)board, (void)scope;
    return nullptr;
  }
  /// Takes the answers that have come in and sends what is waiting; true when anything a view
  /// shows changed. Called on the game's thread.
  virtual bool poll(double nowMs) {
    (void)nowMs;
    return false;
  }
  /// Asks the server for the day's board; the answer comes through poll().
  virtual void refreshDay() {}
  /// The day's board once the server has handed it out; null before, and with no server.
  virtual const DayBoard* dayBoard() const { return nullptr; }
  /// Hands the next round its ticket, which no other round gets; none when no server issued
  /// one to keep in hand (the round then ranks nowhere and stays in the local profile).
  virtual std::optional<Ticket> takeTicket() { return std::nullopt; }
  /// True while requests are under way or waiting to be sent.
  virtual bool busy() const { return false; }
  /// Blocks for at most maxRealMs of real time until nothing is under way (headless runs only).
  virtual void settle(double maxRealMs) { (void)maxRealMs; }

  /// The answer to an account operation: whether it worked, and the text to show (the new
  /// name, the transfer code, or why it failed).
  using Reply = std::function<void(bool ok, const std::string& text)>;
  /// Changes the name other players see.
  virtual void rename(const std::string& name, Reply done) {
    (void)name;
    done(false, "NO ACCOUNT");
  }
  /// Asks the server for a one-time code that signs another device in to this account.
  virtual void makeTransferCode(Reply done) { done(false, "NO ACCOUNT"); }
  /// Signs this device in to the account of a code made on another device.
  virtual void redeemTransferCode(const std::string& code, Reply done) {
    (void)code;
    done(false, "NO ACCOUNT");
  }
  /// Fetches the record of a round a shared leaderboard shows (a RankedEntry's round): done
  /// hears true and the record's text, or false and why not.
  virtual void fetchRound(const std::string& id, Reply done) {
    (void)id;
    done(false, "NO ACCOUNT");
  }
};

}  // namespace engine
