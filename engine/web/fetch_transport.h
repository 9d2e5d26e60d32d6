#pragma once
/// The page's way to the game's server: the browser's fetch, which never blocks the page; its
/// answers come back through dolve_fetch_done and wait for the game to take them. The browser
/// checks an https address's certificate itself (and refuses an http server from an https page).

#include "engine/online_transport.h"

namespace engine::web {

class FetchTransport : public online::Transport {
 public:
  FetchTransport();
  ~FetchTransport() override;
  std::uint64_t post(online::HttpRequest request) override;
  std::vector<std::pair<std::uint64_t, online::HttpResponse>> take() override;
  std::size_t pending() const override;
  /// The page cannot wait: answers come between frames.
  bool waitForAnswer(double) override { return false; }
};

}  // namespace engine::web
