#pragma once
/// The engine's backend on SDL: text measured with SDL_ttf, sounds played with SDL_mixer, the
/// rumble of a haptic device and the system browser. Without devices (headless runs) no audio
/// device is opened, nothing rumbles and no browser starts; sounds whose files exist still get
/// handles.
/// Implements every call of engine::Backend but shareSheet: a desktop has no share sheet, so
/// it answers false.

#include <SDL.h>
#include <SDL_mixer.h>

#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "engine/backend.h"
#include "engine/sdl/fonts.h"
#include "engine/sdl/warnings.h"

namespace engine::sdl {

/// The audio drivers to offer SDL (its hint's list, with commas) out of those it was built
/// with, in its order; "" leaves SDL its own choice. Without an ALSA device (alsaDevice false)
/// ALSA is left out: its thread that watches for new devices makes closing the audio system
/// wait up to 100 ms at start-up for a device that is not there. So are the two drivers SDL
/// takes only when named: disk writes the sound to a file, dummy plays it nowhere.
std::string audioDriverList(const std::vector<std::string>& compiled, bool alsaDevice);
/// Whether ALSA's folder of device files (/dev/snd) holds a device to play sound on.
bool hasAlsaDevice(const std::string& folder);

/// The backend of the window and headless runs.
class SdlBackend : public Backend {
 public:
  /// Reads fonts and sounds from assetsDir; devices opens the audio device and a rumble motor.
  SdlBackend(std::string assetsDir, bool devices, std::ostream& warnings = std::cerr);
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  /// Measures at point size = style.size, so sizes are content units whatever the pixel scale.
  /// A multi-line text is as wide as its wrap width (its lines align inside it) and as tall as
  /// its lines; a missing font gives a rough estimate so layout still works.
  Size measure(const std::string& text, const TextStyle& style) override;
  /// Loads "<assetsDir>/<file>" once; -1 (warned once) when it is missing or unreadable.
  int loadSound(const std::string& file) override;
  /// Plays on a free channel; silent without an audio device.
  void playSound(int handle) override;
  /// A short rumble of the first haptic device, if there is one.
  void vibrate() override;
  /// Opens the system browser (not without devices).
  void openUrl(const std::string& url) override;
  /// The window's clipboard; headless there is none (the engine's event records the text).
  void setClipboard(const std::string& text) override;
  /// Desktop fullscreen on and off for the window set with setWindow; nothing without one.
  void toggleFullscreen() override;
  /// The window whose fullscreen F11 toggles; null for none.
  void setWindow(SDL_Window* window) { window_ = window; }

  /// True when sounds can be heard.
  bool audioOpen() const { return audioOpen_; }
  /// The folder pictures, sounds and fonts come from.
  const std::string& assetsDir() const { return assetsDir_; }
  /// The fonts, shared with the renderer.
  FontCache& fonts() { return fonts_; }
  /// The warnings, shared with the renderer.
  Warnings& warnings() { return warnings_; }

 private:
  struct LoadedSound {
    std::string file;
    Mix_Chunk* chunk = nullptr;  // null without an audio device
  };

  std::string assetsDir_;
  bool devices_;
  Warnings warnings_;
  FontCache fonts_;
  bool audioSubsystem_ = false, audioOpen_ = false, hapticSubsystem_ = false;
  SDL_Haptic* haptic_ = nullptr;
  SDL_Window* window_ = nullptr;
  std::vector<LoadedSound> sounds_;
  std::map<std::string, int> soundHandles_;
};

/// The whole point size SDL_ttf opens for a size in content units times a pixel scale.
int pointSizeFor(float size, float pixelScale);

}  // namespace engine::sdl
