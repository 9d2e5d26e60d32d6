#include "engine/storage.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace engine {

namespace fs = std::filesystem;

JsonStore::JsonStore(std::string folder) : folder_(std::move(folder)) {
  std::error_code ec;
  if (!folder_.empty()) fs::create_directories(folder_, ec);
}

std::string JsonStore::path(const std::string& name) const { return (fs::path(folder_) / name).string(); }

JsonStore::Loaded JsonStore::load(const std::string& name) const {
  Loaded out;
  std::string file = path(name);
  std::error_code ec;
  if (!fs::exists(file, ec)) return out;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    out.status = Loaded::Status::Unreadable;
    out.error = std::strerror(errno);
    return out;
  }
  std::stringstream buf;
  buf << in.rdbuf();
  // A parse error is an answer, not an exception for the caller to forget.
  out.value = nlohmann::json::parse(buf.str(), nullptr, false);
  if (out.value.is_discarded()) {
    out.status = Loaded::Status::Unreadable;
    out.error = "not valid JSON";
    out.value = nullptr;
    return out;
  }
  out.status = Loaded::Status::Loaded;
  return out;
}

namespace {

bool fail(std::string* error, const std::string& what) {
  if (error) *error = what + ": " + std::strerror(errno);
  return false;
}

}  // namespace

bool JsonStore::save(const std::string& name, const nlohmann::json& value, std::string* error) const {
  std::string file = path(name);
  std::string temp = file + ".tmp";
  std::string text;
  try {
    text = value.dump(2) + "\n";
  } catch (const nlohmann::json::exception& e) {
    // A string that is not UTF-8 cannot be written as JSON; the old file stays.
    if (error) *error = "cannot save " + file + ": " + e.what();
    return false;
  }

  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail(error, "cannot create " + temp);
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int saved = errno;
      ::close(fd);
      ::unlink(temp.c_str());
      errno = saved;
      return fail(error, "cannot write " + temp);
    }
    p += n, left -= static_cast<std::size_t>(n);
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

bool JsonStore::setAside(const std::string& name, const std::string& suffix, std::string* error) const {
  std::string from = path(name), to = from + suffix;
  if (std::rename(from.c_str(), to.c_str()) != 0) return fail(error, "cannot rename " + from + " to " + to);
  return true;
}

}  // namespace engine
