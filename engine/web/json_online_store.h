#pragma once
/// The page's store of the online account and queue: online.json in the documents folder
/// (mirrored in local storage, as the records are), written whole at every change: one entry
/// per server, by its identity (or its address until it has answered), and under "servers"
/// which server answered at each address.

#include <nlohmann/json.hpp>
#include <string>

#include "engine/online_transport.h"
#include "engine/storage.h"
#include "engine/text_out.h"

namespace engine::web {

class JsonOnlineStore : public online::OnlineStore {
 public:
  static constexpr const char* fileName = "online.json";

  JsonOnlineStore(JsonStore& store, std::string url, TextOut warnings);
  bool usable() const override { return true; }
  std::string server() const override { return key_; }
  int bindServer(const std::string& identity) override;
  online::Account account() const override { return account_; }
  bool saveAccount(const online::Account& account) override;
  bool add(const online::QueuedCall& call) override;
  std::optional<online::QueuedCall> head() const override;
  void drop(long long seq) override;
  int size() const override { return static_cast<int>(queue_.size()); }
  std::vector<Ticket> tickets() const override { return tickets_; }
  bool addTicket(const Ticket& ticket) override;
  void dropTicket(const std::string& id) override;

 private:
  bool save();
  // Reads the account and queue of key_ out of all_.
  void load();
  nlohmann::json entry() const;

  JsonStore& store_;
  std::string url_;
  std::string key_;  // the server the account and queue are of: its identity, or url_ until known
  TextOut warnings_;
  nlohmann::json all_ = nlohmann::json::object();  // the file; other servers' entries kept as they were
  online::Account account_;
  std::vector<online::QueuedCall> queue_;
  std::vector<Ticket> tickets_;
  long long nextSeq_ = 1;
};

}  // namespace engine::web
