#pragma once
/// What most engine tests share: an engine on the fake backend whose documents folder is a
/// fresh temporary folder, removed afterwards.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/engine.h"
#include "tests/support/fake_backend.h"

namespace engine_tests {

/// A folder of its own for one test.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dolve-engine-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) ADD_FAILURE() << "cannot make a temporary folder";
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline engine::EngineConfig testConfig(const TempDir& dir) {
  engine::EngineConfig c;
  c.contentWidth = 640;
  c.contentHeight = 960;
  c.dataDir = (dir.path() / "data").string();
  return c;
}

class EngineTest : public ::testing::Test {
 protected:
  TempDir dir;
  testing_support::FakeBackend backend;
  engine::Engine engine{testConfig(dir), backend};

  /// A tap at one instant: began and ended with nothing in between.
  void tap(float x, float y) {
    engine.touchBegan(x, y);
    engine.touchEnded(x, y);
  }
};

}  // namespace engine_tests
