/*
 * Runs POST requests on one worker thread, so the caller only touches short locked queues. post()
 * numbers a request and queues it, and the worker moves it into a libcurl multi handle, drives it
 * and puts the answer in the done list, where take() collects it. One mutex guards the queues, the
 * counter, the next id and the stop flag. The multi handle belongs to the worker thread while it
 * runs, and other threads only call curl_multi_wakeup on it.
 */
#include "engine/online/http.h"

#include <curl/curl.h>

#include <chrono>
#include <map>

namespace engine::online {

namespace {

// libcurl holds this object's address as the write target and private pointer, so it stays at one
// heap address until finish() or the end of run() deletes it.
struct Transfer {
  std::uint64_t id = 0;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  HttpResponse response;
  bool tooLong = false;
};

// libcurl may call this many times per answer. A body of exactly 1,048,576 bytes passes; with
// 1,048,000 stored, a chunk of 1,000 would exceed the limit and is not appended.
size_t collect(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  if (t->response.body.size() + n > HttpClient::maxBody) {
    t->tooLong = true;
    return 0;  // ends the transfer with an error
  }
  t->response.body.append(data, n);
  return n;
}

void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

struct HttpClient::Worker {
  mutable std::mutex mutex;
  std::condition_variable answered;
  std::deque<std::pair<std::uint64_t, HttpRequest>> queued;
  std::vector<std::pair<std::uint64_t, HttpResponse>> done;
  std::size_t underWay = 0;  // queued or in the multi handle
  bool stopping = false;
  std::uint64_t nextId = 1;
  CURLM* multi = nullptr;
  std::thread thread;

  Worker() {
    globalInit();
    multi = curl_multi_init();
    thread = std::thread([this] { run(); });
  }

  // The order matters: the flag is set before the wakeup that ends the poll, and the multi handle
  // is freed only after the thread using it has joined.
  ~Worker() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    curl_multi_wakeup(multi);
    thread.join();
    curl_multi_cleanup(multi);
  }

  Transfer* start(std::uint64_t id, const HttpRequest& r) {
    auto* t = new Transfer;
    t->id = id;
    t->easy = curl_easy_init();
    for (const std::string& h : r.headers) t->headers = curl_slist_append(t->headers, h.c_str());
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // The size must be set before COPYPOSTFIELDS, which uses it to decide how much to copy. The
    // copy is needed because the request dies at the end of the loop pass in run().
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, static_cast<long>(r.body.size()));
    curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, r.body.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t);
    curl_easy_setopt(e, CURLOPT_PRIVATE, t);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, r.timeoutMs);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, r.timeoutMs);
    // Keeps libcurl's timeouts from using signals, which do not suit a process with several
    // threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // Certificates are checked (libcurl's default, said here so no one turns it off by accident).
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // A redirect comes back as an ordinary answer with its 3xx status.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_multi_add_handle(multi, e);
    return t;
  }

  // CURLE_OK means only that an answer arrived, so a 404 or 500 also keeps its status and body. A
  // failed transfer gets status 0 and loses any partial body.
  void finish(Transfer* t, CURLcode code) {
    if (code == CURLE_OK) {
      curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &t->response.status);
    } else {
      t->response.status = 0;
      t->response.body.clear();
      t->response.error = t->tooLong ? "the answer is too long" : curl_easy_strerror(code);
    }
    curl_multi_remove_handle(multi, t->easy);
    curl_easy_cleanup(t->easy);
    curl_slist_free_all(t->headers);
    {
      std::lock_guard lock(mutex);
      done.emplace_back(t->id, std::move(t->response));
    }
    answered.notify_all();
    delete t;
  }

  void run() {
    std::map<std::uint64_t, Transfer*> live;
    for (;;) {
      std::deque<std::pair<std::uint64_t, HttpRequest>> fresh;
      {
        std::lock_guard lock(mutex);
        if (stopping) break;
        // Swapping keeps the lock short: the transfers are set up after it is released.
        fresh.swap(queued);
      }
      for (auto& [id, r] : fresh) live[id] = start(id, r);
      int running = 0;
      curl_multi_perform(multi, &running);
      int left = 0;
      while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
        if (m->msg != CURLMSG_DONE) continue;
        Transfer* t = nullptr;
        curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &t);
        // The result is read first because the message is no longer valid once finish() removes
        // the handle.
        CURLcode code = m->data.result;
        live.erase(t->id);
        finish(t, code);
      }
      // Sleeps until a socket is ready, a wakeup comes or a second passes. A wakeup sent just
      // before the call still ends it.
      curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    for (auto& [id, t] : live) {
      curl_multi_remove_handle(multi, t->easy);
      curl_easy_cleanup(t->easy);
      curl_slist_free_all(t->headers);
      delete t;
    }
  }
};

HttpClient::HttpClient() : worker_(std::make_unique<Worker>()) {}
HttpClient::~HttpClient() = default;

std::uint64_t HttpClient::post(HttpRequest request) {
  std::uint64_t id;
  {
    std::lock_guard lock(worker_->mutex);
    id = worker_->nextId++;
    worker_->queued.emplace_back(id, std::move(request));
    ++worker_->underWay;
  }
  curl_multi_wakeup(worker_->multi);
  return id;
}

std::vector<std::pair<std::uint64_t, HttpResponse>> HttpClient::take() {
  std::lock_guard lock(worker_->mutex);
  std::vector<std::pair<std::uint64_t, HttpResponse>> out;
  out.swap(worker_->done);
  // Finished answers count as pending until they are taken here.
  worker_->underWay -= out.size();
  return out;
}

std::size_t HttpClient::pending() const {
  std::lock_guard lock(worker_->mutex);
  return worker_->underWay;
}

bool HttpClient::waitForAnswer(double maxMs) {
  std::unique_lock lock(worker_->mutex);
  return worker_->answered.wait_for(lock, std::chrono::duration<double, std::milli>(maxMs),
                                    [this] { return !worker_->done.empty(); });
}

}  // namespace engine::online
