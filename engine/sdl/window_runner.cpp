// The window runner: real time drives the engine's clock, the mouse and touch screen drive its
// touches, the keyboard its keys, and the stage is drawn, letterboxed into the window, whenever
// the picture changed. Between frames the loop sleeps in SDL's event wait until the next timer,
// frame or input is due, so a game at rest costs nothing.

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/redraw.h"
#include "engine/sdl/keyboard.h"
#include "engine/sdl/renderer_choice.h"
#include "engine/sdl/run.h"
#include "engine/sdl/stage_renderer.h"
#include "engine/sdl/window_frame.h"
#include "engine/sdl/window_place.h"

namespace engine::sdl {

namespace {

/// A real-time step never exceeds this, so a stall (a dragged window, a debugger) is one
/// short jump instead of a burst of catching up.
constexpr double longestStepMs = 100;
// Content units a list moves for one notch of the mouse wheel.
constexpr float wheelStep = 70;

/// Real time in milliseconds, finer than SDL's tick count so frames fall on time.
double realMs() {
  static const double perMs = static_cast<double>(SDL_GetPerformanceFrequency()) / 1000.0;
  return static_cast<double>(SDL_GetPerformanceCounter()) / perMs;
}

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

  // Points go to the game in whole content units (a unit is about a pixel on a phone), which a
  // round's record keeps in a byte or two.
  // Mouse positions are in window coordinates, which differ from pixels on high-density screens.
  float windowX(int x) const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return std::round(
        view_.toContentX(w > 0 ? static_cast<float>(x) * static_cast<float>(output_.width) / static_cast<float>(w)
                               : static_cast<float>(x)));
  }
  float windowY(int y) const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return std::round(
        view_.toContentY(h > 0 ? static_cast<float>(y) * static_cast<float>(output_.height) / static_cast<float>(h)
                               : static_cast<float>(y)));
  }
  // Finger positions are fractions of the window.
  float fingerX(float x) const { return std::round(view_.toContentX(x * static_cast<float>(output_.width))); }
  float fingerY(float y) const { return std::round(view_.toContentY(y * static_cast<float>(output_.height))); }

  Engine& engine_;
  SDL_Window* window_;
  Viewport view_;
  PixelSize output_;
  Source source_ = Source::None;
  SDL_FingerID finger_ = 0;
};

class WindowRun {
 public:
  /// opened is the window's windowed place as it was opened, kept while it starts fullscreen.
  /// follow: the content area follows the window's shape (no --size fixed it).
  WindowRun(const RunConfig& config, SDL_Window* window, SDL_Renderer* renderer, Size content, bool follow,
            WindowPlace opened)
      : window_(window),
        renderer_(renderer),
        content_(content),
        follow_(follow),
        backend_(config.assetsDir, true),
        place_(opened) {
    output_ = outputSize(renderer_);
    view_ = fitContent(content_, output_);
    profile_ = openProfile(config);
    online_ = openOnline(config, *profile_);
    engine_ = std::make_unique<Engine>(engineConfig(config, content_, view_.scale), backend_);
    connectServices(*engine_, online_ ? static_cast<ServicesBackend&>(*online_) : *profile_, config);
    backend_.setWindow(window_);
    // Nothing dumps the record in a window, and a long session should not grow it forever.
    engine_->events().setEnabled(false);
    stage_ = std::make_unique<StageRenderer>(renderer_, backend_);
    pointer_ = std::make_unique<Pointer>(*engine_, window_);
    pointer_->setView(view_, output_);
    notePlace();
    wasFullscreen_ = fullscreen();
  }

  ~WindowRun() {
    stage_.reset();  // textures go before the renderer, the engine before the backend
    pointer_.reset();
    engine_.reset();
  }

  int run(std::function<void(Engine&)>& startGame, std::function<void()> afterFirstFrame) {
    afterFirstFrame_ = std::move(afterFirstFrame);
    if (startGame) startGame(*engine_);
    engine_->settle();
    engine_->appEvent(AppEvent::Started);
    last_ = realMs();
    while (running_) {
      SDL_Event e;
      while (running_ && SDL_PollEvent(&e)) handle(e);
      if (!running_) break;
      if (engine_->suspended()) {
        // Minimised: nothing runs and nothing is drawn until the window comes back.
        if (SDL_WaitEvent(&e)) handle(e);
        continue;
      }

      // The clock follows real time in whole milliseconds, the rest carried to the next step,
      // so every input lands on a whole clock time (what a round's record keeps); only a stall
      // beyond the planned sleep is cut short.
      double now = realMs();
      double behind = now - last_;
      double step = std::floor(std::min(behind, allowedStep_));
      last_ = behind > allowedStep_ ? now : last_ + step;
      engine_->advance(step);
      if (engine_->quitRequested()) quit();
      if (!running_) break;

      refit();
      std::uint64_t picture = pictureFingerprint(*engine_);
      if (redraw_ || picture != drawn_) {
        stage_->draw(*engine_, view_);
        SDL_RenderPresent(renderer_);
        drawn_ = picture, redraw_ = false;
        // What the first frame does not need waits until it is shown.
        if (afterFirstFrame_) std::exchange(afterFirstFrame_, nullptr)();
      }
      sleepUntilDue();
    }
    savePlace();
    return 0;
  }

 private:
  void handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
      case SDL_APP_TERMINATING:
        quit();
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
            followFullscreen();
            notePlace();
            redraw_ = true;
            break;
          case SDL_WINDOWEVENT_MOVED:
            followFullscreen();
            notePlace();
            break;
          case SDL_WINDOWEVENT_EXPOSED:
            redraw_ = true;
            break;
          default:
            break;
        }
        break;
      case SDL_KEYDOWN:
        // A held key repeats; a press is one press.
        if (e.key.repeat) break;
        if (auto press = keyPress(e.key.keysym.sym, e.key.keysym.mod)) engine_->keyPressed(*press);
        if (engine_->quitRequested()) quit();
        break;
      case SDL_TEXTINPUT:
        // What the keyboard typed, case and accents as the system composed them.
        engine_->textTyped(e.text.text);
        break;
      case SDL_MOUSEWHEEL: {
        // One notch of the wheel moves a list by about a line and a half.
        float notches = e.wheel.preciseY;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        if (notches != 0) engine_->wheel(notches * wheelStep);
        break;
      }
      case SDL_RENDER_DEVICE_RESET:
        // The textures are gone with the device; the next draw loads them again.
        stage_ = std::make_unique<StageRenderer>(renderer_, backend_);
        redraw_ = true;
        break;
      case SDL_RENDER_TARGETS_RESET:
        redraw_ = true;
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
    last_ = realMs();
    redraw_ = true;
  }

  /// Lays the game out for the window's shape as it is now (unless --size fixed the content
  /// area) and fits what the game has laid out into it: a scene that keeps its size until the
  /// next one is letterboxed meanwhile.
  void refit() {
    PixelSize out = outputSize(renderer_);
    // Some systems report an empty window while it is minimised; keep the last real fit.
    if (out.width <= 0 || out.height <= 0) return;
    if (follow_ && !(out == output_)) engine_->resize(screenContent(out));
    Size laidOut{engine_->w(), engine_->h()};
    if (out == output_ && laidOut == content_) return;
    output_ = out, content_ = laidOut;
    view_ = fitContent(content_, output_);
    engine_->setPixelScale(view_.scale);
    pointer_->setView(view_, output_);
  }

  /// Sleeps in SDL's event wait until the engine next has work (a frame while anything moves,
  /// else the next timer) or an input arrives; the event that wakes it is handled at once.
  void sleepUntilDue() {
    std::optional<double> due = nextWork(*engine_);
    double waitMs = due ? *due - engine_->now() - (realMs() - last_) : -1;
    allowedStep_ = (due ? std::max(0.0, *due - engine_->now()) : 0) + longestStepMs;
    SDL_Event e;
    if (!due) {
      // Nothing is due: only an input can change anything.
      allowedStep_ = std::numeric_limits<double>::infinity();
      if (SDL_WaitEvent(&e)) handle(e);
    } else if (waitMs >= 1) {
      if (SDL_WaitEventTimeout(&e, static_cast<int>(std::ceil(waitMs)))) handle(e);
    }
  }

  void quit() {
    engine_->appEvent(AppEvent::Exiting);
    running_ = false;
  }

  bool fullscreen() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0; }

  /// The window manager's frame around the inside of the window; none without one.
  struct Borders {
    int top = 0, left = 0;
  };
  Borders borders() const {
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0) return {};
    return {std::max(0, top), std::max(0, left)};
  }

  /// Follows the window's size and place while it is neither fullscreen, maximised nor
  /// minimised. The place is the frame's corner, the point a new window is opened at (the
  /// window manager puts the frame there), so the next launch opens exactly here. On X11 it is
  /// asked of the server: SDL's own place can be one the window manager passed through.
  void notePlace() {
    Uint32 flags = SDL_GetWindowFlags(window_);
    if (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) return;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    SDL_GetWindowSize(window_, &w, &h);
    if (w <= 0 || h <= 0) return;
    if (std::optional<FrameCorner> frame = frameCorner(window_)) {
      place_.x = frame->x, place_.y = frame->y;
    } else {
      Borders b = borders();
      place_.x = x - b.left, place_.y = y - b.top;
    }
    place_.width = w, place_.height = h;
  }

  /// Leaving fullscreen puts the window back at its windowed place: a window that opened
  /// fullscreen was never framed there, so nothing else knows where that is.
  void followFullscreen() {
    bool now = fullscreen();
    if (wasFullscreen_ && !now && place_.x && place_.y && place_.width > 0) {
      SDL_SetWindowSize(window_, place_.width, place_.height);
      Borders b = borders();
      SDL_SetWindowPosition(window_, *place_.x + b.left, *place_.y + b.top);
    }
    wasFullscreen_ = now;
  }

  /// Remembers the window for the next run, beside the records.
  void savePlace() {
    notePlace();
    place_.fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    std::string error;
    if (!engine_->storage().save(windowPlaceFile, windowPlaceToJson(place_), &error))
      backend_.warnings().once("window-place", "cannot remember the window's place (" + error + ")");
  }

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  Size content_;  ///< what the game is laid out for
  bool follow_;
  SdlBackend backend_;
  std::unique_ptr<SqliteProfile> profile_;         // outlives the engine, whose services use it
  std::unique_ptr<online::OnlineProfile> online_;  // likewise, and it uses the local profile
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<StageRenderer> stage_;
  std::unique_ptr<Pointer> pointer_;
  PixelSize output_;
  Viewport view_;
  WindowPlace place_;
  double last_ = 0;
  double allowedStep_ = longestStepMs;
  bool wasFullscreen_ = false;
  std::uint64_t drawn_ = 0;
  bool redraw_ = true;  // the first frame, an expose, a resize, a lost device
  bool running_ = true;
  std::function<void()> afterFirstFrame_;
};

/// The name of the OpenGL renderer behind an SDL renderer; empty when it does not use OpenGL.
std::string glRendererName(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::string(info.name).rfind("opengl", 0) != 0) return "";
  using GetString = const unsigned char* (*)(unsigned int);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned int glRenderer = 0x1F01;
  const unsigned char* name = getString ? getString(glRenderer) : nullptr;
  return name ? reinterpret_cast<const char*>(name) : "";
}

/// What the renderer choice knows before a renderer exists, and the key of this display's
/// remembered probe.
struct DisplayFacts {
  RendererFacts facts;
  std::string key;
};

constexpr const char* rendererFile = "renderer.json";

DisplayFacts displayFacts(SDL_Window* window, const JsonStore& store) {
  DisplayFacts d;
  const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  d.facts.driverAsked = asked && *asked;
  const char* soft = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  d.facts.glForcedSoftware = soft && *soft && std::string(soft) != "0" && std::string(soft) != "false";
  const char* driver = SDL_GetCurrentVideoDriver();
  d.key = driver ? driver : "";
  for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* v = std::getenv(var)) d.key += std::string("|") + var + "=" + v;
  askXServer(window, d.facts, d.key);
  // A GPU added or taken away changes the answer.
  std::error_code ec;
  std::vector<std::string> nodes;
  for (auto& e : std::filesystem::directory_iterator("/dev/dri", ec)) nodes.push_back(e.path().filename().string());
  std::sort(nodes.begin(), nodes.end());
  for (auto& n : nodes) d.key += "|" + n;
  auto loaded = store.load(rendererFile);
  if (loaded.status == JsonStore::Loaded::Status::Loaded && loaded.value.is_object() &&
      loaded.value.value("display", std::string()) == d.key && loaded.value.contains("softwareGl") &&
      loaded.value["softwareGl"].is_boolean())
    d.facts.remembered = loaded.value["softwareGl"].get<bool>();
  return d;
}

/// SDL's software renderer; on X11 its frames go to the window as they are, without OpenGL.
SDL_Renderer* softwareRenderer(SDL_Window* window, bool x11) {
  if (x11) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

/// The accelerated renderer where there is real graphics hardware, SDL's software renderer
/// otherwise; SDL_RENDER_DRIVER, when set, chooses instead.
SDL_Renderer* createRenderer(SDL_Window* window, const RunConfig& c) {
  JsonStore store(c.dataDir);
  DisplayFacts d = displayFacts(window, store);
  RendererPlan plan = planRenderer(d.facts);
  if (plan == RendererPlan::Software) return softwareRenderer(window, d.facts.x11);
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (plan == RendererPlan::Asked) return renderer ? renderer : SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  // Asking the renderer it made costs nothing; a remembered answer gone stale is put right.
  bool softwareGl = renderer && softwareGlName(glRendererName(renderer));
  if (plan == RendererPlan::Probe || softwareGl)
    store.save(rendererFile, {{"display", d.key}, {"softwareGl", softwareGl}});
  if (renderer && !softwareGl) return renderer;
  if (renderer) SDL_DestroyRenderer(renderer);
  return softwareRenderer(window, d.facts.x11);
}

/// The usable area of every display, the first being the primary one.
std::vector<DesktopRect> usableAreas() {
  std::vector<DesktopRect> out;
  int n = SDL_GetNumVideoDisplays();
  for (int i = 0; i < n; ++i) {
    SDL_Rect r;
    if (SDL_GetDisplayUsableBounds(i, &r) == 0 && r.w > 0 && r.h > 0) out.push_back({r.x, r.y, r.w, r.h});
  }
  return out;
}

/// The window's place as the last run left it, if it left one that can be read.
std::optional<WindowPlace> rememberedPlace(const RunConfig& c, Warnings& warnings) {
  JsonStore store(c.dataDir);
  auto loaded = store.load(windowPlaceFile);
  using Status = JsonStore::Loaded::Status;
  if (loaded.status == Status::Missing) return std::nullopt;
  std::optional<WindowPlace> place;
  if (loaded.status == Status::Loaded) place = windowPlaceFromJson(loaded.value);
  if (!place)
    warnings.always("warning: " + store.path(windowPlaceFile) + " could not be read" +
                    (loaded.error.empty() ? std::string() : " (" + loaded.error + ")") +
                    "; the window opens at its usual size");
  return place;
}

/// A remembered window fitted to its display leaves no room for the frame, which the window
/// manager adds only once the window shows: the inside is made smaller, and moved, until the
/// frame is on the display too.
void keepFrameOnDisplay(SDL_Window* window, const std::vector<DesktopRect>& areas) {
  int top = 0, left = 0, bottom = 0, right = 0, x = 0, y = 0, w = 0, h = 0;
  // The window manager told its frame and its place before it showed the window: read them.
  SDL_PumpEvents();
  if (areas.empty() || SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) return;
  SDL_GetWindowPosition(window, &x, &y);
  SDL_GetWindowSize(window, &w, &h);
  const DesktopRect* area = &areas.front();
  for (const DesktopRect& a : areas)
    if (x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height) area = &a;
  PixelSize room{area->width - left - right, area->height - top - bottom};
  if (room.width <= 0 || room.height <= 0) return;
  bool fits = w <= room.width && h <= room.height;
  bool inside = x - left >= area->x && y - top >= area->y && x + w + right <= area->x + area->width &&
                y + h + bottom <= area->y + area->height;
  if (fits && inside) return;
  PixelSize fitted = fitInto({w, h}, room);
  if (!fits) SDL_SetWindowSize(window, fitted.width, fitted.height);
  int nx = std::clamp(x, area->x + left, area->x + area->width - right - fitted.width);
  int ny = std::clamp(y, area->y + top, area->y + area->height - bottom - fitted.height);
  SDL_SetWindowPosition(window, nx, ny);
}

/// The game's icon on the window, from the same pictures the game draws.
void setIcon(SDL_Window* window, const RunConfig& c, Warnings& warnings) {
  std::string path = picturePath(c.assetsDir, "app_icon_192.png", 1);
  SDL_Surface* icon = IMG_Load(path.c_str());
  if (!icon) {
    warnings.once("picture:" + path, "cannot load picture " + path + " (" + IMG_GetError() + ")");
    return;
  }
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

int openAndRun(const RunConfig& c, std::function<void(Engine&)>& startGame) {
  Warnings warnings(std::cerr);
  std::vector<DesktopRect> areas = usableAreas();
  DesktopRect home = areas.empty() ? DesktopRect{0, 0, 0, 0} : areas.front();
  PixelSize usable{home.width, home.height};
  bool contentGiven = c.contentWidth > 0 || c.contentHeight > 0;
  Size content{c.contentWidth > 0 ? c.contentWidth : designWidth, c.contentHeight > 0 ? c.contentHeight : designHeight};
  PixelSize least = minimumWindowSize(content, usable);

  // A scale asked for wins over the remembered size; either way the window fits the display.
  std::optional<WindowPlace> remembered = c.pixelScale > 0 ? std::nullopt : rememberedPlace(c, warnings);
  std::optional<DesktopRect> restored = remembered ? restoredRect(*remembered, areas, least) : std::nullopt;
  PixelSize want = fitInto(defaultWindowSize(content, c.pixelScale, usable), usable);
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
  bool placed = false;  // x and y are a place, not SDL's "centred"
  if (restored) {
    want = {restored->width, restored->height};
    x = restored->x, y = restored->y;
    placed = true;
  } else if (!areas.empty()) {
    // Centred in the usable area, not on the whole screen, so no panel covers the bottom bar.
    x = home.x + (home.width - want.width) / 2, y = home.y + (home.height - want.height) / 2;
    placed = true;
  }

  SDL_Window* window = SDL_CreateWindow("Dolve", x, y, want.width, want.height,
                                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (!window) {
    noWindow(std::string("no display found: ") + SDL_GetError());
    return 1;
  }
  SDL_Renderer* renderer = createRenderer(window, c);
  if (!renderer) {
    noWindow(std::string("no renderer: ") + SDL_GetError());
    SDL_DestroyWindow(window);
    return 1;
  }
  // After the renderer: an OpenGL one makes the window again, without the size hints.
  SDL_SetWindowMinimumSize(window, least.width, least.height);
  // A scale asked for is in device pixels; on a high-density screen the window counts in points.
  PixelSize out = outputSize(renderer);
  if (c.pixelScale > 0 && out.width > 0 && out.height > 0 && !(out == want)) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_SetWindowSize(window, std::max(1, want.width * w / out.width), std::max(1, want.height * h / out.height));
    out = outputSize(renderer);
  }
  // The game is laid out for the window's shape, and again whenever that changes; --size fixes it.
  Size visible = contentGiven ? content : screenContent(out);
  if (!showWindow(window)) {
    // Closed before it ever showed: nothing was played, so nothing is kept.
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    return 0;
  }
  if (restored && !remembered->fullscreen) keepFrameOnDisplay(window, areas);
  if (remembered && remembered->fullscreen) SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);

  WindowPlace opened;
  if (placed) opened.x = x, opened.y = y;
  opened.width = want.width, opened.height = want.height;
  int code;
  {
    WindowRun run(c, window, renderer, visible, !contentGiven, opened);
    // The icon is decoded once the first frame is on screen.
    code = run.run(startGame, [&] { setIcon(window, c, warnings); });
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
  // One game per documents folder: a second copy says so and plays nothing it could not save.
  std::string taken;
  bool running = false;
  std::unique_ptr<FolderLock> lock = claimDataFolder(c, taken, &running);
  if (!lock) {
    std::cerr << "dolve: " << taken << "\n";
    // Said in the window system too, for a player who started the game from an icon; an
    // invisible driver (tests) has nobody to read it.
    if ((driver == "x11" || driver == "wayland") && running)
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "Dolve is already running",
                               "Dolve is already open. Switch to its window to go on playing.", nullptr);
    else if (driver == "x11" || driver == "wayland")
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Dolve cannot start", taken.c_str(), nullptr);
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
