#pragma once
/// The engine's backend in a web page: texts measured by the browser in the game's fonts (loaded
/// from the same TTF files before the game starts), sounds through Web Audio, the browser's
/// vibration call, and addresses opened in a new tab. A headless page plays and opens nothing.
/// Implements every call of engine::Backend, the share sheet where the browser has one, but
/// toggleFullscreen (F11), which does nothing in a page.

#include <string>

#include "engine/backend.h"

namespace engine::web {

/// The backend of the page.
class WebBackend : public Backend {
 public:
  /// Measured by the same line layout the page draws with, in content units.
  Size measure(const std::string& text, const TextStyle& style) override;
  /// Starts fetching and decoding the file; a sound that is not ready yet is not heard.
  int loadSound(const std::string& file) override;
  /// Plays once the player has touched the page (browsers allow sound only from then on).
  void playSound(int handle) override;
  void vibrate() override;
  /// Opens a web page in a new tab; anything but an http or https address is refused.
  void openUrl(const std::string& url) override;
  /// The browser's share sheet (navigator.share), where it has one and the page is not headless.
  bool shareSheet(const std::string& text, const std::string& url) override;
  /// The browser's clipboard, where the page may write to it.
  void setClipboard(const std::string& text) override;
};

/// The value of ?name= in the page's address; present tells whether it was there at all.
std::string pageOption(const std::string& name, bool* present = nullptr);

}  // namespace engine::web
