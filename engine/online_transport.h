#pragma once
/// What the online backend needs from the machine, so that the desktop and the page each give
/// their own: a way to POST off the game's thread (libcurl on the desktop, the browser's fetch
/// on the page), and a store for the account and the queue of calls not yet sent (services.db
/// on the desktop, local storage on the page).

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/services_backend.h"

namespace engine::online {

struct HttpRequest {
  std::string url;
  std::string body;                  ///< sent as the POST body
  std::vector<std::string> headers;  ///< "Name: value"
  long timeoutMs = 5000;             ///< the whole exchange, connection included
};

struct HttpResponse {
  long status = 0;    ///< the HTTP status; 0 when no answer came
  std::string body;   ///< the answer's body
  std::string error;  ///< why no answer came (connection refused, timed out...); empty otherwise
  bool answered() const { return error.empty() && status != 0; }
};

class Transport {
 public:
  virtual ~Transport() = default;
  /// Queues a POST; returns its id, which take() reports with the answer. Never waits.
  virtual std::uint64_t post(HttpRequest request) = 0;
  /// The requests finished since the last call, in the order they finished.
  virtual std::vector<std::pair<std::uint64_t, HttpResponse>> take() = 0;
  /// Requests queued or under way (not yet taken).
  virtual std::size_t pending() const = 0;
  /// Blocks until an answer is ready or maxMs of real time have passed; only a headless run
  /// waits on purpose, and a transport that cannot block returns false at once.
  virtual bool waitForAnswer(double maxMs) = 0;
};

/// The device account on one server.
struct Account {
  std::string device;   ///< the device secret that signs the account in
  std::string session;  ///< the current session, empty when there is none
  std::string name;     ///< the name others see, as the server last said
};

/// A call waiting to be sent: a score or an unlock, with its idempotency key.
struct QueuedCall {
  long long seq = 0;
  std::string kind;    ///< "score" or "unlock"
  std::string target;  ///< the board or the achievement
  long long value = 0;
  std::string key;
  std::string record;  ///< a score's round record, which the server plays again
};

/// The account and the queue belong to a server, known by the identity it keeps in its database
/// rather than by its address, which may change (a restart on another port, a new host name):
/// the store is opened on an address and kept under that address until the server there has
/// said who it is.
class OnlineStore {
 public:
  virtual ~OnlineStore() = default;
  /// False when nothing can be kept (the queue then lives only as long as the run).
  virtual bool usable() const = 0;
  /// Whom the account and queue below are of: the identity last heard at the address, or the
  /// address itself before any server there has answered.
  virtual std::string server() const = 0;
  /// The server at the address says it is identity: from now on the account and queue are that
  /// server's. What was kept under the address alone joins it, and an account already kept for
  /// it (met at another address) is the one used. Returns how many calls stay queued for another
  /// server that answered at this address before, which are never sent here.
  virtual int bindServer(const std::string& identity) = 0;
  virtual Account account() const = 0;
  virtual bool saveAccount(const Account& account) = 0;
  /// Adds a call at the end of the queue (its seq is the store's).
  virtual bool add(const QueuedCall& call) = 0;
  /// The first call of the queue.
  virtual std::optional<QueuedCall> head() const = 0;
  virtual void drop(long long seq) = 0;
  virtual int size() const = 0;
  /// The tickets in hand, in the order they were added.
  virtual std::vector<Ticket> tickets() const = 0;
  virtual bool addTicket(const Ticket& ticket) = 0;
  virtual void dropTicket(const std::string& id) = 0;
};

}  // namespace engine::online
