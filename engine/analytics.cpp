#include "engine/analytics.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace engine {

Analytics::Analytics(std::string folder, const Clock& clock, EventLog& log, std::size_t capBytes)
    : file_((std::filesystem::path(folder) / "analytics.jsonl").string()),
      clock_(clock),
      log_(log),
      capBytes_(capBytes) {}

void Analytics::init(const std::string& appKey) {
  // The key only identifies the app to a real service; it is not written anywhere.
  (void)appKey;
  started_ = true;
}

void Analytics::log(const std::string& name, const nlohmann::json& params) {
  nlohmann::json p = params.is_object() ? params : nlohmann::json::object();
  log_.record("analytics", {{"name", name}, {"params", p}});
  {
    std::ofstream out(file_, std::ios::app);
    if (!out) return;
    out << nlohmann::json{{"name", name}, {"params", p}, {"time", clock_.now()}}.dump() << '\n';
  }
  std::error_code ec;
  auto size = std::filesystem::file_size(file_, ec);
  if (!ec && size > capBytes_) keepNewest();
}

void Analytics::keepNewest() {
  std::string text;
  {
    std::ifstream in(file_, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
  }
  // From the first whole line of the newest half.
  std::size_t from = text.size() > capBytes_ / 2 ? text.size() - capBytes_ / 2 : 0;
  if (from > 0) {
    std::size_t nl = text.find('\n', from - 1);
    from = nl == std::string::npos ? text.size() : nl + 1;
  }
  // A fresh temporary file beside it, renamed over it: a cut short rewrite leaves the old file.
  std::string temp = file_ + ".XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return;
  std::string_view rest(text.data() + from, text.size() - from);
  bool ok = true;
  while (ok && !rest.empty()) {
    ssize_t n = ::write(fd, rest.data(), rest.size());
    ok = n > 0;
    if (ok) rest.remove_prefix(static_cast<std::size_t>(n));
  }
  ok = ::close(fd) == 0 && ok;
  if (!ok || std::rename(temp.c_str(), file_.c_str()) != 0) ::unlink(temp.c_str());
}

}  // namespace engine
