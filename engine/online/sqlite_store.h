#pragma once
/// The desktop's store of the online account and queue: two tables in the local profile's
/// services.db, on a connection of their own. The file holds the account's secret, so it is
/// made readable by its owner only.

#include <iosfwd>
#include <string>

#include "engine/online_transport.h"

struct sqlite3;

namespace engine::online {

class SqliteOnlineStore : public OnlineStore {
 public:
  /// The account and queue of the server at url, in folder/services.db; online_server keeps
  /// which server answered at each address.
  SqliteOnlineStore(const std::string& folder, std::string url, std::ostream& warnings);
  ~SqliteOnlineStore() override;
  SqliteOnlineStore(const SqliteOnlineStore&) = delete;
  SqliteOnlineStore& operator=(const SqliteOnlineStore&) = delete;

  bool usable() const override { return db_ != nullptr; }
  std::string server() const override { return key_; }
  int bindServer(const std::string& identity) override;
  Account account() const override;
  bool saveAccount(const Account& account) override;
  bool add(const QueuedCall& call) override;
  std::optional<QueuedCall> head() const override;
  void drop(long long seq) override;
  int size() const override;
  std::vector<Ticket> tickets() const override;
  bool addTicket(const Ticket& ticket) override;
  void dropTicket(const std::string& id) override;

 private:
  std::string url_;
  std::string key_;  // the server the rows are of: its identity, or url_ until it is known
  sqlite3* db_ = nullptr;
};

}  // namespace engine::online
