#pragma once
/// A backend for tests: text is measured as if every character were half the font size wide,
/// sounds and vibrations are counted, addresses remembered. No SDL, no files.

#include <string>
#include <vector>

#include "engine/backend.h"

namespace testing_support {

class FakeBackend : public engine::Backend {
 public:
  engine::Size measure(const std::string& text, const engine::TextStyle& style) override {
    float lineWidth = static_cast<float>(text.size()) * style.size * 0.5f;
    float lines = 1;
    if (style.wrapWidth > 0 && lineWidth > style.wrapWidth) {
      lines = static_cast<float>(static_cast<int>(lineWidth / style.wrapWidth) + 1);
      lineWidth = style.wrapWidth;
    }
    return {lineWidth, lines * style.size * 1.2f};
  }
  int loadSound(const std::string& file) override {
    loaded.push_back(file);
    return static_cast<int>(loaded.size()) - 1;
  }
  void playSound(int handle) override { played.push_back(handle); }
  void vibrate() override { ++vibrations; }
  void openUrl(const std::string& url) override { urls.push_back(url); }

  std::vector<std::string> loaded;
  std::vector<int> played;
  int vibrations = 0;
  std::vector<std::string> urls;
};

}  // namespace testing_support
