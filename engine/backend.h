#pragma once
/// What the engine needs from the machine it runs on: fonts to measure text, sounds, the
/// vibration motor, a browser and the window. The SDL window, the headless runner and tests each supply one.

#include <string>

#include "engine/display.h"

namespace engine {

class Backend : public TextMeasurer {
 public:
  /// Loads a sound file once; returns a handle, or -1 when it cannot be loaded.
  virtual int loadSound(const std::string& file) = 0;
  /// Plays a loaded sound; handles of -1 are ignored.
  virtual void playSound(int handle) = 0;
  /// Rumbles the device once where it has a motor.
  virtual void vibrate() = 0;
  /// Opens a web address in the system's browser or store.
  virtual void openUrl(const std::string& url) = 0;
  /// Puts a text on the system's clipboard.
  virtual void setClipboard(const std::string& text) = 0;
  /// Hands a post to the system's own share sheet; false where there is none (the default:
  /// only a phone's browser has one here).
  virtual bool shareSheet(const std::string& text, const std::string& url) {
    (void)text, (void)url;
    return false;
  }
  /// Turns the window's fullscreen on or off; nothing where there is no window.
  virtual void toggleFullscreen() {}
};

}  // namespace engine
