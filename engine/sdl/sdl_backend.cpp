#include "engine/sdl/sdl_backend.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace engine::sdl {

namespace {

/// Keeps the sound system's own complaints (a page of ALSA lines about missing cards) off the
/// terminal while the audio device is opened: the game says what matters in one line.
class QuietStandardError {
 public:
  QuietStandardError() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStandardError() {
    std::fflush(stderr);
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace

std::string audioDriverList(const std::vector<std::string>& compiled, bool alsaDevice) {
  if (alsaDevice || std::find(compiled.begin(), compiled.end(), "alsa") == compiled.end()) return "";
  std::string list;
  for (const std::string& driver : compiled)
    if (driver != "alsa" && driver != "disk" && driver != "dummy") list += (list.empty() ? "" : ",") + driver;
  return list;
}

bool hasAlsaDevice(const std::string& folder) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    // Playback devices are named pcmC<card>D<device>p.
    const std::string name = entry.path().filename().string();
    if (name.starts_with("pcmC") && name.ends_with("p")) return true;
  }
  return false;
}

int pointSizeFor(float size, float pixelScale) { return std::max(1, static_cast<int>(std::lround(size * pixelScale))); }

SdlBackend::SdlBackend(std::string assetsDir, bool devices, std::ostream& warnings)
    : assetsDir_(std::move(assetsDir)), devices_(devices), warnings_(warnings), fonts_(assetsDir_, warnings_) {
  if (!devices_) return;
  std::string why;
  {
    // A hint: a driver the player names in SDL_AUDIODRIVER still wins.
    std::vector<std::string> compiled;
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) compiled.emplace_back(SDL_GetAudioDriver(i));
    std::string drivers = audioDriverList(compiled, hasAlsaDevice("/dev/snd"));
    if (!drivers.empty()) SDL_SetHint(SDL_HINT_AUDIODRIVER, drivers.c_str());
    QuietStandardError quiet;
    audioSubsystem_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    audioOpen_ = audioSubsystem_ && Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0;
    if (!audioOpen_) why = SDL_GetError();
  }
  if (audioOpen_) {
    Mix_AllocateChannels(16);
  } else {
    warnings_.once("audio", "no audio device (" + why + "); the game plays without sound");
    // Kept open, the sound system would poll for devices in a thread of its own all along.
    if (audioSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioSubsystem_ = false;
  }
  // A rumble motor is rare on a desktop; without one, vibrate() does nothing.
  hapticSubsystem_ = SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;
  if (hapticSubsystem_ && SDL_NumHaptics() > 0) {
    haptic_ = SDL_HapticOpen(0);
    if (haptic_ && SDL_HapticRumbleInit(haptic_) != 0) {
      SDL_HapticClose(haptic_);
      haptic_ = nullptr;
    }
  }
}

SdlBackend::~SdlBackend() {
  for (auto& s : sounds_)
    if (s.chunk) Mix_FreeChunk(s.chunk);
  if (audioOpen_) Mix_CloseAudio();
  if (audioSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (haptic_) SDL_HapticClose(haptic_);
  if (hapticSubsystem_) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
}

Size SdlBackend::measure(const std::string& text, const TextStyle& style) {
  TTF_Font* font = fonts_.get(style.font, pointSizeFor(style.size, 1));
  bool lines = multiLine(text, style);
  if (!font) {
    // The same rule of thumb as a typical sans-serif: half an em per character, 1.2 em lines.
    float width = static_cast<float>(text.size()) * style.size * 0.5f;
    float count = 1;
    if (style.wrapWidth > 0) count = std::max(1.0f, std::ceil(width / style.wrapWidth)), width = style.wrapWidth;
    return {width, count * style.size * 1.2f};
  }
  float lineHeight = static_cast<float>(TTF_FontHeight(font));
  if (!lines) {
    int w = 0, h = 0;
    if (TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) return {0, lineHeight};
    return {static_cast<float>(w), static_cast<float>(h)};
  }
  // SDL_ttf has no way to size wrapped text other than laying it out, so lay it out.
  SDL_Surface* s = renderWhite(font, text, true, static_cast<int>(std::lround(style.wrapWidth)), style.align);
  if (!s) return {style.wrapWidth, lineHeight};
  Size out{style.wrapWidth > 0 ? style.wrapWidth : static_cast<float>(s->w), static_cast<float>(s->h)};
  SDL_FreeSurface(s);
  return out;
}

int SdlBackend::loadSound(const std::string& file) {
  auto known = soundHandles_.find(file);
  if (known != soundHandles_.end()) return known->second;
  LoadedSound sound{file, nullptr};
  std::string path = assetsDir_.empty() ? file : assetsDir_ + "/" + file;
  std::string error;
  if (audioOpen_) {
    sound.chunk = Mix_LoadWAV(path.c_str());
    if (!sound.chunk) error = Mix_GetError();
  } else if (std::error_code ec; !std::filesystem::is_regular_file(path, ec)) {
    // Nothing is played, but a missing file should show up in headless runs too.
    error = "no such file";
  }
  if (!error.empty()) {
    warnings_.once("sound:" + file, "cannot load sound " + path + " (" + error + ")");
    soundHandles_[file] = -1;
    return -1;
  }
  int handle = static_cast<int>(sounds_.size());
  sounds_.push_back(std::move(sound));
  soundHandles_[file] = handle;
  return handle;
}

void SdlBackend::playSound(int handle) {
  if (handle < 0 || handle >= static_cast<int>(sounds_.size())) return;
  if (Mix_Chunk* chunk = sounds_[static_cast<std::size_t>(handle)].chunk) Mix_PlayChannel(-1, chunk, 0);
}

void SdlBackend::vibrate() {
  if (haptic_) SDL_HapticRumblePlay(haptic_, 0.6f, 200);
}

void SdlBackend::openUrl(const std::string& url) {
  if (!devices_) return;
  if (SDL_OpenURL(url.c_str()) != 0) warnings_.always("cannot open " + url + " (" + SDL_GetError() + ")");
}

void SdlBackend::setClipboard(const std::string& text) {
  if (!devices_) return;
  if (SDL_SetClipboardText(text.c_str()) != 0)
    warnings_.always(std::string("cannot use the clipboard (") + SDL_GetError() + ")");
}

void SdlBackend::toggleFullscreen() {
  if (!window_) return;
  bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
    warnings_.always(std::string("cannot change to fullscreen (") + SDL_GetError() + ")");
}

}  // namespace engine::sdl
