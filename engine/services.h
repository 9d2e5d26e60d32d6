#pragma once
/// The game-services client: leaderboards and achievements addressed by identifier, the way
/// Google Play Games and Game Center offer them, over a backend that keeps the player's
/// profile (engine/services_backend.h). Nothing of the game is in here: the game supplies the
/// catalogue of its boards and achievements for the views.
///
/// Every answer (initialisation, sign-in, score, unlock) reaches its handler 100 ms after the
/// request on the engine's clock, never inside the call, and only while its owner lives.
/// Every operation is recorded in the event log as {"type": "services", "op": ...}.
/// Over a shared backend (the game's server) the client also takes the server's answers every
/// 100 ms of the clock while any are due, and redraws an open view when they change it.
/// Offline (a switch for tests and players without a network), every initialisation and
/// sign-in fails, and submissions and unlocks are dropped and fail.

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/services_backend.h"
#include "engine/types.h"

namespace engine {

class Engine;

/// Which platform service to initialise.
enum class ServiceKind { GooglePlayGames, GameCenter };

/// The outcome of an initialisation or a sign-in.
struct ServicesResult {
  bool isError = false;  ///< the attempt failed (Google Play Games' form)
  bool data = false;     ///< the local player is signed in (Game Center's form)
};

/// A leaderboard as its view shows it.
struct LeaderboardInfo {
  std::string id;
  std::string title;  ///< "MOVES"
  std::string unit;   ///< the value's name in the view: "POINTS", "LEVEL"
};

/// An achievement as its view shows it.
struct AchievementInfo {
  std::string id;
  std::string name, description;
  std::string picture;  ///< an image file, shown square
};

/// What the views show, in their order, and how they look.
struct ServicesCatalogue {
  std::vector<LeaderboardInfo> leaderboards;
  std::vector<AchievementInfo> achievements;
  std::string titleFont, bodyFont, numberFont;
  Color background{0.13f, 0.13f, 0.13f, 1};
  Color bar{0.2f, 0.2f, 0.2f, 1};  ///< title bar and panel headers
  Color text{1, 1, 1, 1};
  Color dimText{0.6f, 0.6f, 0.6f, 1};  ///< dates, empty boards, locked achievements
  Color mark{1, 0.6f, 0.8f, 1};        ///< the most recent submission
};

class GameServices {
 public:
  /// Answers arrive this long after their request, ms.
  static constexpr double answerDelayMs = 100;

  explicit GameServices(Engine& engine);
  ~GameServices();
  GameServices(const GameServices&) = delete;
  GameServices& operator=(const GameServices&) = delete;

  /// The profile the client works on; null (the default) makes the services unavailable.
  void setBackend(ServicesBackend* backend) { backend_ = backend; }
  void setCatalogue(ServicesCatalogue catalogue) { catalogue_ = std::move(catalogue); }
  /// Online (the default) the local profile signs in; offline every attempt fails.
  void setOnline(bool online) { online_ = online; }
  bool online() const { return online_; }
  /// True after a successful sign-in until sign-out.
  bool signedIn() const { return signedIn_; }

  /// Initialises a service. Game Center's answer tells whether the player is signed in;
  /// Google Play Games' only that it has finished (isError when it failed).
  void init(ServiceKind kind, Tie owner, std::function<void(const ServicesResult&)> done);
  /// A sign-in initiated by the player.
  void signIn(Tie owner, std::function<void(const ServicesResult&)> done);
  /// Signs out at once; no answer.
  void signOut();
  /// Submits a score to a leaderboard as the local player's; done hears whether it was kept.
  void submitScore(const std::string& board, long long value, Tie owner, std::function<void(bool ok)> done = {});
  /// The same, with the record of the round that made the score, for a server that checks it
  /// by playing the round again (empty: a round that cannot be checked, kept locally only), and
  /// the round's id, which keeps a round that ends twice (carried on after a kill) to one score.
  void submitScore(const std::string& board, long long value, const std::string& record, const std::string& round,
                   Tie owner, std::function<void(bool ok)> done = {});
  /// Unlocks an achievement at percent completion (100 unlocks it); no banner is ever shown
  /// here, so showBanner only matters on phones.
  void unlock(const std::string& id, double percent, bool showBanner, Tie owner,
              std::function<void(bool ok)> done = {});

  /// Opens the leaderboard view over the scene: the given board, or every board when board
  /// is unset or unknown.
  void showLeaderboards(const std::optional<std::string>& board);
  /// Opens the achievement view over the scene.
  void showAchievements();
  /// True while a view is open.
  bool viewOpen() const;
  /// Closes the open view, as its CLOSE control does; false when none is open.
  bool closeView();
  /// Shows a round's record played again (the game's, which the engine cannot build), or
  /// returns why it cannot; with one, the leaderboard view offers to watch each board's best
  /// round kept here and every row of a shared board whose round the server keeps.
  using RoundWatcher = std::function<std::string(const std::string& record)>;
  void setRoundWatcher(RoundWatcher watch) { watchRound_ = std::move(watch); }
  /// Fetches a shared board's round (a RankedEntry's round) and shows it; an alert says why
  /// when it cannot be fetched or watched.
  void watchSharedRound(const std::string& id);

  /// The day's board (see ServicesBackend::dayBoard); null offline and with no server.
  const DayBoard* dayBoard() const { return backend_ && online_ ? backend_->dayBoard() : nullptr; }
  /// Asks the server for the day's board (shared leaderboards only); watchers hear the answer.
  void refreshDay();
  /// The ticket for the round starting now (see ServicesBackend::takeTicket); none offline.
  std::optional<Ticket> takeTicket() { return backend_ && online_ ? backend_->takeTicket() : std::nullopt; }

  /// Calls fn, while owner lives, whenever the server's answers change what the game knows of
  /// the account (its name, its unlocks) or of a board: a screen that shows them follows.
  void onChange(Tie owner, std::function<void()> fn);
  /// The name other players see on a shared leaderboard.
  std::string playerName() const { return backend_ ? backend_->playerName() : std::string(); }
  /// True over a backend shared with other players (a device account on the game's server).
  bool shared() const { return backend_ && backend_->shared(); }
  /// Which scores the leaderboard view ranks (shared leaderboards only).
  void setScope(BoardScope scope);
  BoardScope scope() const { return scope_; }
  /// The answer to an account operation: whether it worked and the text to show.
  using Reply = std::function<void(bool ok, const std::string& text)>;
  /// Changes the name other players see.
  void rename(const std::string& name, Tie owner, Reply done);
  /// Asks for a one-time code that takes this account to another device.
  void makeTransferCode(Tie owner, Reply done);
  /// Takes this device to the account of a code made on another.
  void redeemTransferCode(const std::string& code, Tie owner, Reply done);
  /// Waits at most maxRealMs of real time for the server's answers and takes them at once:
  /// for headless runs, whose clock does not wait for the network.
  void settle(double maxRealMs);

 private:
  void record(const std::string& op, nlohmann::json fields = nlohmann::json::object());
  template <class Result>
  void answer(Tie owner, std::function<void(const Result&)> done, Result result);
  void answerOk(Tie owner, std::function<void(bool)> done, bool ok);
  // Opens a view titled title whose scrolling content fill() builds at the given width,
  // returning its height.
  void openView(const std::string& title, const std::function<float(Group& content, float width)>& fill);
  float fillLeaderboards(Group& content, float width, const std::vector<const LeaderboardInfo*>& boards);
  float fillAchievements(Group& content, float width);
  float fillLocalBoard(Group& content, float width, const LeaderboardInfo& board, float y);
  float fillSharedBoards(Group& content, float width, const std::vector<const LeaderboardInfo*>& boards);
  // Shows record over the scene, or an alert that says why not.
  void watch(const std::string& record);
  void cannotWatch(const std::string& why);
  // Starts taking the server's answers, while any are due.
  void wake();
  // Builds the open view again with what is known now.
  void redraw();
  void pump();
  Reply deliver(const std::string& op, Tie owner, Reply done);

  Engine& engine_;
  Lifetime life_;
  ServicesBackend* backend_ = nullptr;
  ServicesCatalogue catalogue_;
  bool online_ = true;
  bool signedIn_ = false;
  Ref<Group> view_;
  Ref<Group> viewContent_;           // the open view's list, which the player scrolls
  std::optional<float> keptScroll_;  // where a redraw puts the rebuilt list
  std::function<void()> reopen_;     // builds the open view again with what is known now
  BoardScope scope_ = BoardScope::AllTime;
  TimerId pump_{};
  std::vector<std::pair<Tie, std::function<void()>>> watchers_;
  RoundWatcher watchRound_;
};

}  // namespace engine
