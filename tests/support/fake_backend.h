#pragma once
/// A backend for tests: text is measured as if every character were half the font size wide
/// (wrapped text as a block of the wrapping width),
/// sounds and vibrations are counted, addresses remembered. No SDL, no files.

#include <string>
#include <vector>

#include "engine/backend.h"

namespace testing_support {

class FakeBackend : public engine::Backend {
 public:
  engine::Size measure(const std::string& text, const engine::TextStyle& style) override {
    float lineWidth = static_cast<float>(text.size()) * style.size * 0.5f;
    if (style.wrapWidth <= 0) return {lineWidth, style.size * 1.2f};
    // Like the real backend, wrapped text is a block as wide as its wrapping width.
    float lines = static_cast<float>(static_cast<int>(lineWidth / style.wrapWidth) + 1);
    return {style.wrapWidth, lines * style.size * 1.2f};
  }
  int loadSound(const std::string& file) override {
    loaded.push_back(file);
    return static_cast<int>(loaded.size()) - 1;
  }
  void playSound(int handle) override { played.push_back(handle); }
  void vibrate() override { ++vibrations; }
  void openUrl(const std::string& url) override { urls.push_back(url); }
  void setClipboard(const std::string& text) override { clipboard = text; }
  bool shareSheet(const std::string& text, const std::string& url) override {
    if (hasShareSheet) sheets.push_back(text + "|" + url);
    return hasShareSheet;
  }
  void toggleFullscreen() override { ++fullscreenToggles; }

  std::vector<std::string> loaded;
  std::vector<int> played;
  int vibrations = 0;
  std::vector<std::string> urls;
  std::string clipboard;
  bool hasShareSheet = false;       ///< a phone's browser has one
  std::vector<std::string> sheets;  ///< "text|url" of each post handed to it
  int fullscreenToggles = 0;
};

}  // namespace testing_support
