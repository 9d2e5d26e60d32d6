#include "engine/analytics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/utf8.h"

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
  int fd = openForAppend();
  if (fd < 0) return;
  std::string line = jsonText(nlohmann::json{{"name", name}, {"params", p}, {"time", clock_.now()}}) + '\n';
  std::string_view rest = line;
  while (!rest.empty()) {
    ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  struct stat st;
  bool over = ::fstat(fd, &st) == 0 && static_cast<std::size_t>(st.st_size) > capBytes_;
  ::close(fd);
  if (over) keepNewest();
}

int Analytics::openForAppend() const {
  // As the other stored files: never through a link, never waiting on a named pipe. Whatever
  // else stands at the name is replaced by a fresh file, as a save replaces it.
  const int flags = O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  struct stat st;
  if (::lstat(file_.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) ::unlink(file_.c_str());
  int fd = ::open(file_.c_str(), flags, 0644);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void Analytics::keepNewest() {
  std::string text;
  {
    int fd = ::open(file_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    char buf[8192];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
      if (n > 0) text.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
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
