#pragma once
/// The online game-services backend: the player's device account on the game's server (Parse
/// Server, through its cloud functions), with the local profile underneath. Every score and
/// unlock is kept locally first and queued (in services.db, or the page's storage) with an idempotency key; the queue
/// is sent in order, one call at a time, and an entry leaves it only when the server has kept it
/// (or refused it for good), so nothing made offline is lost or counted twice. A server that
/// cannot be reached or takes more than 5 s makes the backend offline: the views then show
/// what the local profile knows, and sending is tried again every few seconds.
///
/// The server checks a score by playing its round again, so a score goes with its round's record
/// (app/round_record.h), and a score without one (a round resumed from another run) is kept
/// locally only. A ranked round starts from a ticket the server issued to the account; the
/// backend keeps ticketsInHand of them while online, so that rounds played offline rank too.
///
/// The account belongs to the server, known by the identity it keeps (not by its address): before
/// anything else, and again after every time it could not be reached, the backend asks the
/// server who it is. The same server at a new address keeps the player, their name and their
/// queue; a queue kept for a server that no longer answers here is said once and never sent to
/// another.
///
/// A leaderboard the player asked for is asked again whenever the server comes back, so an open
/// view shows the board once it answers; an answer that refuses says why instead.
///
/// The account is made on first use (no password: a random device secret kept in services.db);
/// its name is the server's neutral "Player" and four digits until the player picks one. Nothing
/// of the computer (the user's name, paths) is ever sent.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/online_transport.h"
#include "engine/services_backend.h"
#include "engine/text_out.h"

namespace engine::online {

/// Whether url may be the game's server: https:// anywhere, plain http:// only on this computer
/// (127.0.0.1, localhost, [::1]), since the account's secret and session go with every call;
/// printable, at most 2000 characters.
bool serverUrlAllowed(const std::string& url);

class OnlineProfile : public ServicesBackend {
 public:
  /// A request that takes longer than this is the same as no server, ms.
  static constexpr long timeoutMs = 5000;
  /// How long to wait before trying an offline server again, ms of the game's clock.
  static constexpr double retryMs = 5000;
  /// How long to wait after the server said "too many calls", ms of the game's clock.
  static constexpr double rateLimitedMs = 60000;
  /// Tickets kept in hand: twenty rounds, a long stretch of play away from a network (the
  /// server issues no more than that, so a bot cannot choose among many boards).
  static constexpr int ticketsInHand = 20;
  /// How long after asking for tickets to ask again, ms of the game's clock.
  static constexpr double ticketsRetryMs = 60000;
  /// How long the day's board, once heard, is not asked for again while its day lasts, ms of
  /// the game's clock.
  static constexpr double dayRetryMs = 60000;

  /// url is the server's Parse address ("http://127.0.0.1:1337/parse"); local keeps what the
  /// device knows; transport carries the calls and store keeps the account and the queue.
  OnlineProfile(std::string url, ServicesBackend& local, std::unique_ptr<Transport> transport,
                std::unique_ptr<OnlineStore> store, TextOut warnings);
  ~OnlineProfile() override;

  bool available() const override { return local_.available() || store_->usable(); }
  std::string playerName() const override;
  bool addScore(const std::string& board, long long value, double timeMs) override;
  bool addRecordedScore(const std::string& board, long long value, double timeMs, const std::string& record,
                        const std::string& round) override;
  bool unlock(const std::string& id, double timeMs) override;
  std::vector<ScoreEntry> best(const std::string& board, int n) const override;
  std::string bestRecord(const std::string& board) const override { return local_.bestRecord(board); }
  std::map<std::string, double> unlocked() const override;

  bool shared() const override { return true; }
  bool offline() const override { return offline_; }
  void refresh(const std::string& board, BoardScope scope) override;
  void refreshUnlocks() override;
  const Standing* standing(const std::string& board, BoardScope scope) const override;
  bool poll(double nowMs) override;
  std::optional<Ticket> takeTicket() override;
  void refreshDay() override;
  const DayBoard* dayBoard() const override { return day_ ? &*day_ : nullptr; }
  bool busy() const override;
  void settle(double maxRealMs) override;
  void rename(const std::string& name, Reply done) override;
  void makeTransferCode(Reply done) override;
  void redeemTransferCode(const std::string& code, Reply done) override;
  void fetchRound(const std::string& id, Reply done) override;

  /// Entries waiting in the queue.
  int queued() const;

 private:
  using Handler = std::function<void(const HttpResponse&, const nlohmann::json* result)>;
  struct Wanted {
    std::string board;
    BoardScope scope;
    bool asked = false;  // the request is under way
  };

  void saveAccount();
  void enqueue(const std::string& kind, const std::string& target, long long value, const std::string& record = {});
  std::uint64_t call(const std::string& path, const nlohmann::json& body, Handler handler);
  void askServer();
  // Takes the identity the server said it has.
  void bind(const std::string& identity);
  void sendWanted();
  void signUp();
  void fetchProfile();
  void fetchTickets();
  void dropTickets();
  void fetchDay();
  // What an answer to a round of the day's board says of the account's place.
  void heardDay(const nlohmann::json& answer);
  void sendHead();
  // Whether an answer came from a working server; marks the backend offline when not.
  bool reached(const HttpResponse& r, const nlohmann::json& body);
  bool step();

  std::string url_;
  ServicesBackend& local_;
  TextOut warnings_;
  std::unique_ptr<Transport> http_;
  std::unique_ptr<OnlineStore> store_;
  std::map<std::uint64_t, Handler> handlers_;

  // The account: the device secret, the session and the name.
  std::string deviceId_, session_, name_;
  std::map<std::string, double> serverUnlocked_;
  std::map<std::string, Standing> standings_;
  std::map<std::string, Wanted> wanted_;  // standings asked for and not answered yet, by key

  bool offline_ = false;
  bool confirmed_ = false;  // the server has said who it is since it was last reached
  bool askingServer_ = false;
  bool signingUp_ = false;
  bool sending_ = false;
  bool askingTickets_ = false;
  double ticketsDueAt_ = 0;  // no tickets are asked for before this time of the game's clock
  std::optional<DayBoard> day_;
  bool dayWanted_ = false;  // asked for, and not answered yet
  bool askingDay_ = false;
  double dayDueAt_ = 0;  // the day's board is not asked for again before this time of the game's clock
  double now_ = 0;
  double retryAt_ = 0;  // nothing is sent before this time of the game's clock
  bool changed_ = false;
};

}  // namespace engine::online
