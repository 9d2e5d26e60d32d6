#include "engine/web/fetch_transport.h"

#include <emscripten.h>

#include "engine/web/js.h"

namespace engine::web {

namespace {

// One page, one transport: the answers the page has handed back, and the count under way.
struct Answers {
  std::vector<std::pair<std::uint64_t, online::HttpResponse>> done;
  std::size_t underWay = 0;
  std::uint64_t nextId = 1;
};
Answers* answers = nullptr;

}  // namespace

FetchTransport::FetchTransport() { answers = new Answers; }

FetchTransport::~FetchTransport() {
  delete answers;
  answers = nullptr;
}

std::uint64_t FetchTransport::post(online::HttpRequest r) {
  std::uint64_t id = answers->nextId++;
  ++answers->underWay;
  std::string headers;
  for (const std::string& h : r.headers) headers += h + "\n";
  dolve_fetch(static_cast<double>(id), r.url.c_str(), r.body.c_str(), headers.c_str(), static_cast<int>(r.timeoutMs));
  return id;
}

std::vector<std::pair<std::uint64_t, online::HttpResponse>> FetchTransport::take() {
  std::vector<std::pair<std::uint64_t, online::HttpResponse>> out;
  out.swap(answers->done);
  answers->underWay -= out.size();
  return out;
}

std::size_t FetchTransport::pending() const { return answers->underWay; }

}  // namespace engine::web

extern "C" {

// The page's answer to dolve_fetch: the status (0 when none came), the body, or why it failed.
EMSCRIPTEN_KEEPALIVE void dolve_fetch_done(double id, int status, const char* body, const char* error) {
  if (!engine::web::answers) return;
  engine::online::HttpResponse r;
  r.status = status;
  r.body = body ? body : "";
  r.error = error ? error : "";
  engine::web::answers->done.emplace_back(static_cast<std::uint64_t>(id), std::move(r));
}
}
