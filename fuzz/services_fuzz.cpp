// libFuzzer target: the game services' answers and rows on any bytes. The server's every answer
// (status and body), the name and queue kept in services.db and the system's user name come
// from the input; the online backend takes them, the views and the settings' text field show
// them, and the game dumps its state. Nothing may throw or abort, every text on screen must be
// well-formed UTF-8, and every dump must be JSON that reads back.

#include <fuzzer/FuzzedDataProvider.h>
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "engine/dump.h"
#include "engine/engine.h"
#include "engine/local/sqlite_profile.h"
#include "engine/online/sqlite_store.h"
#include "engine/online_profile.h"
#include "engine/text_entry.h"
#include "engine/utf8.h"
#include "tests/support/fake_backend.h"

namespace {

std::string dataDir;

void check(bool ok) {
  if (!ok) std::abort();
}

// Answers every request from the input, in order.
class FuzzTransport : public engine::online::Transport {
 public:
  explicit FuzzTransport(FuzzedDataProvider& in) : in_(in) {}
  std::uint64_t post(engine::online::HttpRequest r) override {
    check(engine::utf8::valid(r.body));
    sent_.push_back(next_);
    return next_++;
  }
  std::vector<std::pair<std::uint64_t, engine::online::HttpResponse>> take() override {
    std::vector<std::pair<std::uint64_t, engine::online::HttpResponse>> out;
    for (std::uint64_t id : sent_) {
      engine::online::HttpResponse r;
      static const long statuses[] = {200, 201, 400, 404, 500, 0};
      r.status = statuses[in_.ConsumeIntegralInRange<std::size_t>(0, 5)];
      if (r.status == 0) r.error = "Timeout was reached";
      r.body = in_.ConsumeRandomLengthString(4096);
      out.emplace_back(id, std::move(r));
    }
    sent_.clear();
    return out;
  }
  std::size_t pending() const override { return sent_.size(); }
  bool waitForAnswer(double) override { return false; }

 private:
  FuzzedDataProvider& in_;
  std::vector<std::uint64_t> sent_;
  std::uint64_t next_ = 1;
};

// What the game shows and writes is well-formed: every text, and the dump as JSON.
void checkShown(engine::Engine& engine) {
  nlohmann::json objects = engine::dumpObjects(engine);
  for (const auto& o : objects)
    if (o.contains("text")) check(engine::utf8::valid(o["text"].get<std::string>()));
  std::string text = engine::jsonText({{"objects", objects}, {"events", engine.events().all()}});
  check(!nlohmann::json::parse(text, nullptr, false).is_discarded());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern = (std::filesystem::temp_directory_path() / "dolve-fuzz-services-XXXXXX").string();
  if (::mkdtemp(pattern.data())) dataDir = pattern;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string url = "http://127.0.0.1:9/parse";
  std::error_code ec;
  for (const char* f : {"services.db", "services.db-wal", "services.db-shm"})
    std::filesystem::remove(std::filesystem::path(dataDir) / f, ec);

  std::ostringstream warnings;
  {
    // The rows a run before (or a tool) left: the account's name and a queued call.
    engine::online::SqliteOnlineStore kept(dataDir, url, warnings);
    kept.saveAccount(
        {in.ConsumeRandomLengthString(64), in.ConsumeRandomLengthString(64), in.ConsumeRandomLengthString(128)});
    engine::online::QueuedCall c;
    c.kind = in.ConsumeBool() ? "score" : "unlock", c.target = in.ConsumeRandomLengthString(32);
    c.value = in.ConsumeIntegral<long long>(), c.key = in.ConsumeRandomLengthString(64);
    c.record = in.ConsumeRandomLengthString(64);
    kept.add(c);
  }

  testing_support::FakeBackend backend;
  engine::EngineConfig config;
  config.contentWidth = in.ConsumeBool() ? 640 : 432, config.contentHeight = 960;
  config.dataDir = dataDir;
  engine::Engine engine(config, backend);
  engine::SqliteProfile local(dataDir, in.ConsumeRandomLengthString(64), warnings);
  local.addScore("B1", 10, 1000);
  engine::online::OnlineProfile online(url, local, std::make_unique<FuzzTransport>(in),
                                       std::make_unique<engine::online::SqliteOnlineStore>(dataDir, url, warnings),
                                       warnings);
  engine::ServicesCatalogue catalogue;
  catalogue.leaderboards = {{"B1", "MOVES", "POINTS"}};
  catalogue.achievements = {{"A1", "FIRST", "One.", "a.png"}};
  engine.services().setCatalogue(catalogue);
  engine.services().setBackend(&online);

  engine::Lifetime asker;
  while (in.remaining_bytes() > 0) {
    switch (in.ConsumeIntegralInRange(0, 5)) {
      case 0:
        engine.services().showLeaderboards(std::string("B1"));
        break;
      case 1:
        engine.services().showAchievements();
        break;
      case 2:
        engine.services().rename(in.ConsumeRandomLengthString(64), asker.tie(), {});
        break;
      case 3:
        online.addRecordedScore("B1", in.ConsumeIntegral<long long>(), 2000, "record", "");
        break;
      case 4: {
        // The settings' name field, opened on the name the server gave.
        engine::TextEntryDef d;
        d.title = "YOUR NAME";
        d.text = engine.services().playerName();
        d.pages = engine::nameKeyPages("<>&");
        d.anyText = true;
        d.refused = "<>&";
        d.done = [](std::optional<std::string> name) {
          if (name) check(engine::utf8::valid(*name));
        };
        engine::openTextEntry(engine, asker.tie(), d);
        engine.textTyped(in.ConsumeRandomLengthString(32));
        engine.keyPressed({engine::Key::Enter});
        break;
      }
      default:
        engine.advance(in.ConsumeIntegralInRange(0, 6000));
        break;
    }
    engine.advance(200);
    check(engine::utf8::valid(online.playerName()));
    for (auto scope : {engine::BoardScope::AllTime, engine::BoardScope::ThisWeek})
      if (const engine::Standing* s = online.standing("B1", scope)) {
        for (const auto& e : s->top) check(engine::utf8::valid(e.player));
        check(engine::utf8::valid(s->note));
      }
    checkShown(engine);
  }
  engine.services().setBackend(nullptr);
  return 0;
}
