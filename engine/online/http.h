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

namespace engine::online {

struct HttpRequest {
  std::string url;
  std::string body;                  ///< sent as the POST body
  std::vector<std::string> headers;  ///< "Name: value"
  long timeoutMs = 5000;             ///< the whole exchange, connection included
};

struct HttpResponse {
  long status = 0;    ///< the HTTP status; 0 when no answer came
  std::string body;   ///< at most maxBody bytes
  std::string error;  ///< why no answer came (connection refused, timed out...); empty otherwise
  bool answered() const { return error.empty() && status != 0; }
};

class HttpClient {
 public:
  /// A longer answer is cut here and counted as failed.
  static constexpr std::size_t maxBody = 1 << 20;

  HttpClient();
  /// Stops the worker; requests still under way are dropped.
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  /// Queues a POST; returns its id, which take() reports with the answer.
  std::uint64_t post(HttpRequest request);
  /// The requests finished since the last call, in the order they finished.
  std::vector<std::pair<std::uint64_t, HttpResponse>> take();
  /// Requests queued or under way (not yet taken).
  std::size_t pending() const;
  /// Blocks the caller until an answer is ready to take or maxMs of real time have passed;
  /// only for a headless run that waits for the network on purpose.
  bool waitForAnswer(double maxMs);

 private:
  struct Worker;
  std::unique_ptr<Worker> worker_;
};

}  // namespace engine::online
