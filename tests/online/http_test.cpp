// The desktop's HTTP client against a server on loopback that the test plays: the POST as sent,
// and what must not pass for an answer (a server that never answers, an endless body, a
// redirect, another protocol, TLS that cannot be had).

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/online/http.h"

namespace {

using engine::online::HttpClient;
using engine::online::HttpRequest;
using engine::online::HttpResponse;

// Accepts connections on a free port of 127.0.0.1; for each request, reply(request) is the
// whole answer to write ("" writes nothing and holds the connection open).
class LoopbackServer {
 public:
  explicit LoopbackServer(std::function<std::string(const std::string&)> reply) : reply_(std::move(reply)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listener_, 8);
    socklen_t n = sizeof a;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackServer() {
    stopping_ = true;
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
    for (int c : held_) close(c);
  }
  std::string url(const std::string& scheme = "http") const {
    return scheme + "://127.0.0.1:" + std::to_string(port_) + "/parse/functions/profile";
  }
  std::vector<std::string> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void serve() {
    while (!stopping_) {
      int c = accept(listener_, nullptr, nullptr);
      if (c < 0) return;
      std::string in;
      char buf[4096];
      // The headers, then as much body as Content-Length says; a TLS greeting is answered at
      // once (in plain HTTP, which the client must refuse).
      for (;;) {
        if (!in.empty() && in[0] == '\x16') break;
        auto end = in.find("\r\n\r\n");
        if (end != std::string::npos) {
          auto cl = in.find("Content-Length: ");
          std::size_t length = cl == std::string::npos ? 0 : std::stoul(in.substr(cl + 16));
          if (in.size() >= end + 4 + length) break;
        }
        ssize_t got = read(c, buf, sizeof buf);
        if (got <= 0) break;
        in.append(buf, static_cast<std::size_t>(got));
      }
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(in);
      }
      std::string out = reply_(in);
      if (out.empty()) {
        held_.push_back(c);
        continue;
      }
      for (std::size_t sent = 0; sent < out.size();) {
        // A client that gives up half-way must not stop the test with SIGPIPE.
        ssize_t n = send(c, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      close(c);
    }
  }

  std::function<std::string(const std::string&)> reply_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> requests_;
  std::vector<int> held_;
};

std::string answer(const std::string& status, const std::string& body, const std::string& extra = "") {
  return "HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n" + extra + "\r\n" + body;
}

// Posts one request and waits (at most 10 s of real time) for its answer.
HttpResponse exchange(HttpRequest r) {
  HttpClient client;
  std::uint64_t id = client.post(std::move(r));
  EXPECT_EQ(client.pending(), 1u);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    client.waitForAnswer(500);
    for (auto& [got, response] : client.take()) {
      EXPECT_EQ(got, id);
      EXPECT_EQ(client.pending(), 0u);
      return response;
    }
  }
  ADD_FAILURE() << "no answer, not even a failure, in 10 s";
  return {};
}

TEST(HttpClient, PostsTheBodyAndHeadersAndHandsBackTheAnswer) {
  LoopbackServer server([](const std::string&) { return answer("200 OK", R"({"result":1})"); });
  HttpResponse r = exchange({server.url(), R"({"a":1})", {"X-Parse-Application-Id: dolve"}, 5000});
  EXPECT_TRUE(r.answered()) << r.error;
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, R"({"result":1})");
  ASSERT_EQ(server.requests().size(), 1u);
  std::string sent = server.requests()[0];
  EXPECT_EQ(sent.rfind("POST /parse/functions/profile HTTP/1.1\r\n", 0), 0u) << sent;
  EXPECT_NE(sent.find("\r\nX-Parse-Application-Id: dolve\r\n"), std::string::npos) << sent;
  EXPECT_EQ(sent.substr(sent.size() - 7), R"({"a":1})");
}

TEST(HttpClient, WhatIsNoAnswer) {
  std::string big(HttpClient::maxBody + 1, 'x');
  struct Case {
    const char* name;
    std::function<std::string(const std::string&)> reply;
    std::string scheme;
    long timeoutMs;
  };
  const Case cases[] = {
      {"a server that never answers", [](const std::string&) { return std::string(); }, "http", 300},
      {"an answer over the limit", [&big](const std::string&) { return answer("200 OK", big); }, "http", 5000},
      {"https to a server that speaks no TLS", [](const std::string&) { return answer("200 OK", "{}"); }, "https",
       5000},
  };
  for (const Case& c : cases) {
    LoopbackServer server(c.reply);
    HttpResponse r = exchange({server.url(c.scheme), "{}", {}, c.timeoutMs});
    EXPECT_FALSE(r.answered()) << c.name;
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_FALSE(r.error.empty()) << c.name;
    EXPECT_TRUE(r.body.empty()) << c.name;
  }
  // Only http and https: another scheme is never fetched.
  HttpResponse file = exchange({"file:///etc/hostname", "{}", {}, 5000});
  EXPECT_FALSE(file.answered());
  EXPECT_TRUE(file.body.empty());
}

TEST(HttpClient, ARedirectIsNotFollowed) {
  LoopbackServer elsewhere([](const std::string&) { return answer("200 OK", R"({"result":"elsewhere"})"); });
  LoopbackServer server(
      [&elsewhere](const std::string&) { return answer("302 Found", "", "Location: " + elsewhere.url() + "\r\n"); });
  HttpResponse r = exchange({server.url(), "{}", {}, 5000});
  EXPECT_EQ(r.status, 302);
  EXPECT_TRUE(elsewhere.requests().empty()) << "the redirect was followed";
}

}  // namespace
