// The window runner: real time drives the engine's clock, the mouse and touch screen drive its
// touches, and the stage is drawn every display refresh, letterboxed into the window.

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "engine/sdl/keyboard.h"
#include "engine/sdl/run.h"
#include "engine/sdl/stage_renderer.h"

namespace engine::sdl {

namespace {

/// A real-time step never exceeds this, so a stall (a dragged window, a debugger) is one
/// short jump instead of a burst of catching up.
constexpr Uint64 longestStepMs = 100;

PixelSize outputSize(SDL_Renderer* renderer) {
  PixelSize s;
  SDL_GetRendererOutputSize(renderer, &s.width, &s.height);
  return s;
}

void noWindow(const std::string& why) {
  std::cerr << "dolve: cannot open a window (" << why << "); use --headless to run without one" << std::endl;
}

/// Follows the one finger (or mouse button) the game listens to and hands it to the engine.
class Pointer {
 public:
  Pointer(Engine& engine, SDL_Window* window) : engine_(engine), window_(window) {}

  void setView(const Viewport& view, PixelSize output) { view_ = view, output_ = output; }
  bool down() const { return source_ != Source::None; }

  void handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_MOUSEBUTTONDOWN:
        // Touch screens also send mouse events; the finger events below already cover them.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || down()) return;
        source_ = Source::Mouse;
        engine_.touchBegan(windowX(e.button.x), windowY(e.button.y));
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID || source_ != Source::Mouse) return;
        engine_.touchMoved(windowX(e.motion.x), windowY(e.motion.y));
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || source_ != Source::Mouse)
          return;
        source_ = Source::None;
        engine_.touchEnded(windowX(e.button.x), windowY(e.button.y));
        break;
      case SDL_FINGERDOWN:
        // A touchpad also reports fingers, but it moves the mouse pointer: only screens count.
        if (down() || SDL_GetTouchDeviceType(e.tfinger.touchId) != SDL_TOUCH_DEVICE_DIRECT) return;
        source_ = Source::Finger, finger_ = e.tfinger.fingerId;
        engine_.touchBegan(fingerX(e.tfinger.x), fingerY(e.tfinger.y));
        break;
      case SDL_FINGERMOTION:
        if (source_ != Source::Finger || e.tfinger.fingerId != finger_) return;
        engine_.touchMoved(fingerX(e.tfinger.x), fingerY(e.tfinger.y));
        break;
      case SDL_FINGERUP:
        if (source_ != Source::Finger || e.tfinger.fingerId != finger_) return;
        source_ = Source::None;
        engine_.touchEnded(fingerX(e.tfinger.x), fingerY(e.tfinger.y));
        break;
      default:
        break;
    }
  }

  /// The platform took the touch away (focus lost, window minimised).
  void cancel() {
    if (!down()) return;
    source_ = Source::None;
    engine_.touchCancelled();
  }

 private:
  enum class Source { None, Mouse, Finger };

  // Mouse positions are in window coordinates, which differ from pixels on high-density screens.
  float windowX(int x) const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return view_.toContentX(w > 0 ? static_cast<float>(x) * output_.width / w : x);
  }
  float windowY(int y) const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return view_.toContentY(h > 0 ? static_cast<float>(y) * output_.height / h : y);
  }
  // Finger positions are fractions of the window.
  float fingerX(float x) const { return view_.toContentX(x * output_.width); }
  float fingerY(float y) const { return view_.toContentY(y * output_.height); }

  Engine& engine_;
  SDL_Window* window_;
  Viewport view_;
  PixelSize output_;
  Source source_ = Source::None;
  SDL_FingerID finger_ = 0;
};

class WindowRun {
 public:
  WindowRun(const RunConfig& config, SDL_Window* window, SDL_Renderer* renderer, Size content)
      : window_(window), renderer_(renderer), content_(content), backend_(config.assetsDir, true) {
    output_ = outputSize(renderer_);
    view_ = fitContent(content_, output_);
    profile_ = openProfile(config);
    engine_ = std::make_unique<Engine>(engineConfig(config, content_, view_.scale), backend_);
    connectServices(*engine_, *profile_, config);
    backend_.setWindow(window_);
    // Nothing dumps the record in a window, and a long session should not grow it forever.
    engine_->events().setEnabled(false);
    stage_ = std::make_unique<StageRenderer>(renderer_, backend_);
    pointer_ = std::make_unique<Pointer>(*engine_, window_);
    pointer_->setView(view_, output_);
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) == 0) vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  }

  ~WindowRun() {
    stage_.reset();  // textures go before the renderer, the engine before the backend
    pointer_.reset();
    engine_.reset();
  }

  int run(std::function<void(Engine&)>& startGame) {
    if (startGame) startGame(*engine_);
    engine_->settle();
    engine_->appEvent(AppEvent::Started);
    last_ = SDL_GetTicks64();
    while (running_) {
      Uint64 frameStart = SDL_GetTicks64();
      SDL_Event e;
      // A minimised game sleeps until something happens instead of spinning.
      if (engine_->suspended() && SDL_WaitEventTimeout(&e, 250)) handle(e);
      while (running_ && SDL_PollEvent(&e)) handle(e);
      if (!running_) break;

      Uint64 now = SDL_GetTicks64();
      Uint64 step = std::min(now - last_, longestStepMs);
      last_ = now;
      if (engine_->suspended()) continue;
      engine_->advance(static_cast<double>(step));

      refit();
      stage_->draw(*engine_, view_);
      SDL_RenderPresent(renderer_);
      pace(frameStart);
    }
    return 0;
  }

 private:
  void handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
      case SDL_APP_TERMINATING:
        engine_->appEvent(AppEvent::Exiting);
        running_ = false;
        break;
      case SDL_APP_WILLENTERBACKGROUND:
        suspend();
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        resume();
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_FOCUS_LOST:
            pointer_->cancel();
            engine_->appEvent(AppEvent::FocusLost);
            break;
          case SDL_WINDOWEVENT_MINIMIZED:
            suspend();
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            engine_->appEvent(AppEvent::FocusGained);
            [[fallthrough]];
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED:
          case SDL_WINDOWEVENT_SHOWN:
            if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED)) resume();
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            refit();
            break;
          default:
            break;
        }
        break;
      case SDL_KEYDOWN:
        // A held key repeats; a press is one press.
        if (e.key.repeat) break;
        if (auto press = keyPress(e.key.keysym.sym, e.key.keysym.mod)) engine_->keyPressed(*press);
        if (engine_->quitRequested()) {
          engine_->appEvent(AppEvent::Exiting);
          running_ = false;
        }
        break;
      case SDL_RENDER_DEVICE_RESET:
        // The textures are gone with the device; the next draw loads them again.
        stage_ = std::make_unique<StageRenderer>(renderer_, backend_);
        break;
      default:
        pointer_->handle(e);
        break;
    }
  }

  void suspend() {
    pointer_->cancel();
    engine_->appEvent(AppEvent::Suspended);
  }

  void resume() {
    if (!engine_->suspended()) return;
    engine_->appEvent(AppEvent::Resumed);
    // The time spent minimised never reaches the clock.
    last_ = SDL_GetTicks64();
  }

  /// Keeps the content area's size and fits it into the window as it is now.
  void refit() {
    PixelSize out = outputSize(renderer_);
    // Some systems report an empty window while it is minimised; keep the last real fit.
    if (out == output_ || out.width <= 0 || out.height <= 0) return;
    output_ = out;
    view_ = fitContent(content_, output_);
    engine_->setPixelScale(view_.scale);
    pointer_->setView(view_, output_);
  }

  /// Without a working vsync, frames are spaced to about 60 a second: the game changes no
  /// faster than that, and a busy loop would only heat the machine.
  void pace(Uint64 frameStart) {
    Uint64 took = SDL_GetTicks64() - frameStart;
    fastFrames_ = took < 5 ? fastFrames_ + 1 : 0;
    if (fastFrames_ >= 10) vsync_ = false;
    if (!vsync_ && took < 16) SDL_Delay(static_cast<Uint32>(16 - took));
  }

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  Size content_;
  SdlBackend backend_;
  std::unique_ptr<SqliteProfile> profile_;  // outlives the engine, whose services use it
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<StageRenderer> stage_;
  std::unique_ptr<Pointer> pointer_;
  PixelSize output_;
  Viewport view_;
  Uint64 last_ = 0;
  bool running_ = true;
  bool vsync_ = false;
  int fastFrames_ = 0;
};

int openAndRun(const RunConfig& c, std::function<void(Engine&)>& startGame) {
  SDL_Rect usable{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 0, 0};
  bool contentGiven = c.contentWidth > 0 || c.contentHeight > 0;
  Size content{c.contentWidth > 0 ? c.contentWidth : designWidth, c.contentHeight > 0 ? c.contentHeight : designHeight};
  PixelSize want = defaultWindowSize(content, c.pixelScale, {usable.w, usable.h});

  SDL_Window* window = SDL_CreateWindow("Dolve", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, want.width,
                                        want.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window) {
    noWindow(std::string("no display found: ") + SDL_GetError());
    return 1;
  }
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) {
    noWindow(std::string("no renderer: ") + SDL_GetError());
    SDL_DestroyWindow(window);
    return 1;
  }
  // A scale asked for is in device pixels; on a high-density screen the window counts in points.
  PixelSize out = outputSize(renderer);
  if (c.pixelScale > 0 && out.width > 0 && out.height > 0 && !(out == want)) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_SetWindowSize(window, std::max(1, want.width * w / out.width), std::max(1, want.height * h / out.height));
    out = outputSize(renderer);
  }
  Size visible = contentGiven ? content : visibleContent(out);

  int code;
  {
    WindowRun run(c, window, renderer, visible);
    code = run.run(startGame);
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  return code;
}

}  // namespace

int runWindow(const RunConfig& given, std::function<void(Engine&)> startGame) {
  RunConfig c = resolveDefaults(given, RunMode::Window);
#ifdef __linux__
  // Without either variable there is nothing to show a window on, and probing for one makes
  // the system libraries print their own complaints first. SDL_VIDEODRIVER still picks any.
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
    noWindow("no display found: neither DISPLAY nor WAYLAND_DISPLAY is set");
    return 1;
  }
  if (!set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
#endif
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  // A click that focuses the window is also a tap: players expect it to count.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    noWindow(std::string("no display found: ") + SDL_GetError());
    SDL_Quit();
    return 1;
  }
  // With no display SDL falls back to its invisible "offscreen" driver, which would run the game
  // unseen forever; only a run that asks for such a driver (tests do) may have one.
  std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") && !(asked && driver == asked)) {
    noWindow("no display found: no X11 or Wayland display is reachable");
    SDL_Quit();
    return 1;
  }
  IMG_Init(IMG_INIT_PNG);
  int code = openAndRun(c, startGame);
  IMG_Quit();
  SDL_Quit();
  return code;
}

}  // namespace engine::sdl
