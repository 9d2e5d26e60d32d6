#pragma once
/// HTTP off the game's thread: a worker runs libcurl's multi interface, the game hands it POST
/// requests and later takes the finished ones, never waiting for the network. https addresses
/// are verified against the system's certificates; a request that takes longer than its limit
/// fails.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/online_transport.h"

namespace engine::online {

class HttpClient : public Transport {
 public:
  /// A longer answer is cut here and counted as failed.
  static constexpr std::size_t maxBody = 1 << 20;

  HttpClient();
  /// Stops the worker; requests still under way are dropped.
  ~HttpClient() override;
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  /// Queues a POST; returns its id, which take() reports with the answer.
  std::uint64_t post(HttpRequest request) override;
  /// The requests finished since the last call, in the order they finished.
  std::vector<std::pair<std::uint64_t, HttpResponse>> take() override;
  /// Requests queued or under way (not yet taken).
  std::size_t pending() const override;
  /// Blocks the caller until an answer is ready to take or maxMs of real time have passed;
  /// only for a headless run that waits for the network on purpose.
  bool waitForAnswer(double maxMs) override;

 private:
  struct Worker;
  std::unique_ptr<Worker> worker_;
};

}  // namespace engine::online
