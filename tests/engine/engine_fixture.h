#pragma once
/// What most engine tests share: an engine on the fake backend whose documents folder is a
/// fresh temporary folder, removed afterwards.

#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"
#include "tests/support/fake_backend.h"
#include "tests/support/temp_dir.h"

namespace engine_tests {

using testing_support::TempDir;

inline engine::EngineConfig testConfig(const TempDir& dir) {
  engine::EngineConfig c;
  c.contentWidth = 640;
  c.contentHeight = 960;
  c.dataDir = dir.file("data");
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
