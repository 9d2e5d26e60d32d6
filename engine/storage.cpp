#include "engine/storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/file.h>
#ifndef __EMSCRIPTEN__
#include <sys/socket.h>
#include <sys/un.h>
#endif

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "engine/utf8.h"

namespace engine {

namespace fs = std::filesystem;

JsonStore::JsonStore(std::string folder, Limits limits) : folder_(std::move(folder)), limits_(limits) {
  std::error_code ec;
  if (!folder_.empty()) fs::create_directories(folder_, ec);
}

std::string JsonStore::path(const std::string& name) const { return (fs::path(folder_) / name).string(); }

namespace {

bool fail(std::string* error, const std::string& what) {
  if (error) *error = what + ": " + std::strerror(errno);
  return false;
}

// True when no array or object in text lies more than maxDepth deep. Counted before decoding,
// because copying, writing and freeing a decoded value recurse once per level.
bool withinDepth(std::string_view text, int maxDepth) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

// Writes every byte, going on after a short write or an interruption; false (errno set) when
// the file takes no more.
bool writeAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;
    if (n <= 0) return false;
    p += n, left -= static_cast<std::size_t>(n);
  }
  return true;
}

// True when every string and key of value is UTF-8. Checked before writing, instead of catching
// the writer's exception, because the web build catches no exceptions.
bool writable(const nlohmann::json& value) {
  if (value.is_string()) return utf8::valid(value.get_ref<const std::string&>());
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it)
      if (!utf8::valid(it.key()) || !writable(it.value())) return false;
  } else if (value.is_array()) {
    for (const auto& item : value)
      if (!writable(item)) return false;
  }
  return true;
}

// Closes the descriptor on every way out.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

JsonStore::Loaded JsonStore::decode(std::string_view text, int maxDepth) {
  Loaded out;
  out.status = Loaded::Status::Unreadable;
  if (!withinDepth(text, maxDepth)) {
    out.error = "nested more than " + std::to_string(maxDepth) + " levels deep";
    return out;
  }
  // A parse error is an answer, not an exception for the caller to forget.
  nlohmann::json value = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (value.is_discarded()) {
    out.error = "not valid JSON";
    return out;
  }
  out.status = Loaded::Status::Loaded;
  out.value = std::move(value);
  return out;
}

JsonStore::Loaded JsonStore::load(const std::string& name) const {
  Loaded out;
  std::string file = path(name);
  // Non-blocking, so that a named pipe cannot hold the start-up; it is refused below.
  Fd in{::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (in.fd < 0) {
    if (errno == ENOENT) return out;
    out.status = Loaded::Status::Unreadable;
    out.error = std::strerror(errno);
    return out;
  }
  out.status = Loaded::Status::Unreadable;
  struct stat st;
  if (::fstat(in.fd, &st) != 0) {
    out.error = std::strerror(errno);
    return out;
  }
  if (!S_ISREG(st.st_mode)) {
    out.error = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
    return out;
  }
  // Read one byte past the bound to tell a file at the bound from a larger one.
  std::string text;
  std::size_t want = limits_.maxBytes + 1;
  text.resize(std::min<std::size_t>(want, static_cast<std::size_t>(st.st_size) + 1));
  std::size_t got = 0;
  for (;;) {
    if (got == text.size()) {
      if (text.size() >= want) break;
      text.resize(std::min(want, text.size() * 2 + 4096));
    }
    ssize_t n = ::read(in.fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      out.error = std::strerror(errno);
      return out;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > limits_.maxBytes) {
    out.error = "larger than " + std::to_string(limits_.maxBytes) + " bytes";
    return out;
  }
  text.resize(got);
  return decode(text, limits_.maxDepth);
}

namespace {

// Counts the saves of the process, so no two of its writers ever pick the same temporary name.
std::atomic<unsigned long> saveCount{0};

std::string temporaryName(const std::string& file, unsigned long count) {
  return file + ".tmp." + std::to_string(::getpid()) + "-" + std::to_string(count);
}

}  // namespace

std::string JsonStore::nextTemporaryPath(const std::string& name) const {
  return temporaryName(path(name), saveCount.load());
}

bool JsonStore::isTemporaryName(std::string_view n) {
  // ...tmp.<digits>-<digits>
  auto at = n.rfind(".tmp.");
  if (at == std::string_view::npos || at == 0) return false;
  std::string_view tail = n.substr(at + 5);
  auto dash = tail.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i)
    if (i != dash && !std::isdigit(static_cast<unsigned char>(tail[i]))) return false;
  return true;
}

bool JsonStore::passes(const std::string& name, std::string* error) const {
  if (!gate_ || gate_(name)) return true;
  errno = ENOSPC;
  return fail(error, "cannot change " + path(name));
}

bool JsonStore::save(const std::string& name, const nlohmann::json& value, std::string* error) const {
  if (!passes(name, error)) return false;
  std::string file = path(name);
  std::string temp = temporaryName(file, saveCount.fetch_add(1));
  if (!writable(value)) {
    // A string that is not UTF-8 cannot be written as JSON; the old file stays.
    if (error) *error = "cannot save " + file + ": a text in it is not UTF-8";
    return false;
  }
  std::string text = value.dump(2) + "\n";

  // Whatever stands at the temporary path (a stale file from an interrupted save, or a link
  // planted there) is removed, and the file is made fresh: a link is never written through.
  if (::unlink(temp.c_str()) != 0 && errno != ENOENT && errno != EISDIR && errno != EPERM)
    return fail(error, "cannot remove the old " + temp);
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0 && errno == ENOENT && !folder_.empty()) {
    // The folder was removed while the game ran: it is made again, since the progress belongs there.
    std::error_code ec;
    if (fs::create_directories(folder_, ec)) FolderLock::folderMadeAgain(folder_);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  }
  if (fd < 0) return fail(error, "cannot create " + temp);
  if (!writeAll(fd, text)) {
    int saved = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    errno = saved;
    return fail(error, "cannot write " + temp);
  }
  if (::fsync(fd) != 0) {
    int saved = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    errno = saved;
    return fail(error, "cannot flush " + temp);
  }
  if (::close(fd) != 0) {
    int saved = errno;
    ::unlink(temp.c_str());
    errno = saved;
    return fail(error, "cannot close " + temp);
  }
  if (std::rename(temp.c_str(), file.c_str()) != 0) {
    int saved = errno;
    ::unlink(temp.c_str());
    errno = saved;
    return fail(error, "cannot replace " + file);
  }
  // Flush the folder too, so the rename itself survives a power cut.
  int dir = ::open(folder_.empty() ? "." : folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

std::string JsonStore::asideName(const std::string& name, const std::string& suffix, int maxCopies) const {
  std::string to;
  for (int i = 0; i < std::max(1, maxCopies); ++i) {
    to = name + suffix + (i == 0 ? "" : "." + std::to_string(i));
    struct stat st;
    if (::lstat(path(to).c_str(), &st) != 0 && errno == ENOENT) break;
  }
  return to;
}

bool JsonStore::setAside(const std::string& name, const std::string& suffix, int maxCopies, std::string* keptAs,
                         std::string* error) const {
  if (!passes(name, error)) return false;
  std::string from = path(name), to = path(asideName(name, suffix, maxCopies));
  if (std::rename(from.c_str(), to.c_str()) != 0) return fail(error, "cannot rename " + from + " to " + to);
  if (keptAs) *keptAs = to;
  return true;
}

bool JsonStore::remove(const std::string& name, std::string* error) const {
  if (!passes(name, error)) return false;
  std::string file = path(name);
  if (::unlink(file.c_str()) != 0 && errno != ENOENT) return fail(error, "cannot remove " + file);
  return true;
}

namespace {

// The locks this process holds, for folderMadeAgain.
std::mutex locksMutex;
std::vector<FolderLock*> heldLocks;

bool sameFolder(const std::string& a, const std::string& b) {
  return fs::path(a).lexically_normal() == fs::path(b).lexically_normal();
}

}  // namespace

#ifndef __EMSCRIPTEN__
namespace {

/// The name, in the machine's abstract socket names, that stands for a folder wherever it is
/// reached from: its canonical path, hashed (FNV-1a) to fit.
std::string abstractName(const std::string& folder) {
  std::error_code ec;
  std::string canonical = fs::weakly_canonical(fs::absolute(folder, ec), ec).string();
  if (ec) canonical = fs::path(folder).lexically_normal().string();
  std::uint64_t h = 14695981039346656037ull;
  for (char c : canonical) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return std::string("dolve-folder-") + hex;
}

}  // namespace
#endif

void FolderLock::takeName() {
#ifdef __EMSCRIPTEN__
  // The page has no other process to meet; a second tab is kept out by the page itself.
  return;
#else
  // Held by the kernel for the process's life and unknown to the file system, so neither the
  // lock file's form nor the folder being removed and made again can defeat it.
  name_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (name_ < 0) {
    status_ = Status::Unusable;
    detail_ = std::string("cannot make the lock of ") + folder_ + ": " + std::strerror(errno);
    return;
  }
  sockaddr_un at{};
  at.sun_family = AF_UNIX;
  std::string name = abstractName(folder_);
  std::memcpy(at.sun_path + 1, name.data(), name.size());  // sun_path[0] = 0: abstract
  auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  if (::bind(name_, reinterpret_cast<sockaddr*>(&at), length) == 0 && ::listen(name_, 4) == 0) return;
  int why = errno;
  ::close(name_);
  name_ = -1;
  if (why != EADDRINUSE) {
    status_ = Status::Unusable;
    detail_ = std::string("cannot take the lock of ") + folder_ + ": " + std::strerror(why);
    return;
  }
  // The holder's process id, as the system knows it.
  status_ = Status::Taken;
  int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ucred holder{};
  socklen_t size = sizeof holder;
  if (probe >= 0 && ::connect(probe, reinterpret_cast<sockaddr*>(&at), length) == 0 &&
      ::getsockopt(probe, SOL_SOCKET, SO_PEERCRED, &holder, &size) == 0 && holder.pid > 0)
    detail_ = std::to_string(holder.pid);
  if (probe >= 0) ::close(probe);
#endif
}

FolderLock::FolderLock(const std::string& folder) : folder_(folder) {
  status_ = Status::Held;
  takeName();
  if (status_ != Status::Held) return;
  take(true);
  if (status_ != Status::Held) return;
  std::lock_guard<std::mutex> hold(locksMutex);
  heldLocks.push_back(this);
}

void FolderLock::folderMadeAgain(const std::string& folder) {
  std::lock_guard<std::mutex> hold(locksMutex);
  for (FolderLock* lock : heldLocks)
    if (sameFolder(lock->folder_, folder)) lock->renew();
}

void FolderLock::renew() {
  struct stat held, now;
  std::string file = (fs::path(folder_) / fileName).string();
  if (::fstat(fd_, &held) == 0 && ::stat(file.c_str(), &now) == 0 && held.st_dev == now.st_dev &&
      held.st_ino == now.st_ino)
    return;
  // The new folder holds nothing of a killed writer's, and a save of ours may be under way.
  int old = fd_;
  take(false);
  if (status_ == Status::Held) {
    ::close(old);
    return;
  }
  // Another copy took the new folder first: the old lock is all there is to keep.
  fd_ = old;
  status_ = Status::Held;
}

void FolderLock::take(bool sweep) {
  const std::string& folder = folder_;
  status_ = Status::Unusable;
  detail_.clear();
  std::string file = (fs::path(folder) / fileName).string();
  // Never blocking on a named pipe, never through a link.
  fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    int why = errno;
    struct stat st;
    bool there = ::lstat(file.c_str(), &st) == 0;
    // A folder where nothing can be made holds no lock file, and nothing can be written there
    // by anyone: the lock by name alone keeps a second copy out.
    if (!there && (why == EACCES || why == EROFS || why == ENOENT)) {
      status_ = Status::Held;
      return;
    }
    detail_ = "cannot open " + file + ": " +
              (there && S_ISDIR(st.st_mode)   ? std::string("it is a folder")
               : there && S_ISLNK(st.st_mode) ? std::string("it is a link")
                                              : std::string(std::strerror(why)));
    return;
  }
  struct stat st;
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    detail_ = "cannot lock " + file + ": it is not a regular file";
    ::close(fd_);
    fd_ = -1;
    return;
  }
  int rc;
  while ((rc = ::flock(fd_, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (rc != 0) {
    int why = errno;
    if (why == EWOULDBLOCK) {
      status_ = Status::Taken;
      char text[32] = {};
      ssize_t n = ::pread(fd_, text, sizeof text - 1, 0);
      for (ssize_t i = 0; i < n && std::isdigit(static_cast<unsigned char>(text[i])); ++i) detail_ += text[i];
    } else {
      detail_ = "cannot lock " + file + ": " + std::strerror(why);
    }
    ::close(fd_);
    fd_ = -1;
    return;
  }
  status_ = Status::Held;
  detail_.clear();
  std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd_, 0) == 0 && ::pwrite(fd_, pid.data(), pid.size(), 0) < 0) {
    // Only the message of a second copy reads it.
  }
  if (!sweep) return;
  // Nobody else writes here now: whatever temporary file is left is a killed writer's.
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code rec;
    if (JsonStore::isTemporaryName(it->path().filename().string()) && it->is_regular_file(rec))
      fs::remove(it->path(), rec);
  }
}

FolderLock::~FolderLock() {
  {
    std::lock_guard<std::mutex> hold(locksMutex);
    std::erase(heldLocks, this);
  }
  if (fd_ >= 0) ::close(fd_);
  if (name_ >= 0) ::close(name_);
}

std::string writeFile(const std::string& path, std::string_view bytes) {
  auto failed = [&](const char* what) {
    return std::string("cannot ") + what + " " + path + ": " + std::strerror(errno);
  };
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) return failed("create");
  if (!writeAll(fd, bytes)) {
    std::string error = failed("write");
    ::close(fd);
    return error;
  }
  if (::close(fd) != 0) return failed("close");
  return {};
}

}  // namespace engine
