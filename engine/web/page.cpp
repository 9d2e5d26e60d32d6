#include "engine/web/page.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/keys.h"
#include "engine/online_profile.h"
#include "engine/script.h"
#include "engine/text_out.h"
#include "engine/utf8.h"
#include "engine/viewport.h"
#include "engine/web/canvas_renderer.h"
#include "engine/web/fetch_transport.h"
#include "engine/web/fit.h"
#include "engine/web/js.h"
#include "engine/web/json_online_store.h"
#include "engine/web/web_backend.h"
#include "engine/web/web_profile.h"

namespace engine::web {

namespace {

/// The lines of text, as std::getline reads them: split at each newline, the last one without
/// it (none after a final newline).
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = std::min(text.find('\n', at), text.size());
    out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

/// A real-time step never exceeds this, so a stall (a busy tab, a debugger) is one short jump.
constexpr double longestStepMs = 100;
// Content units a list moves for one notch of the mouse wheel, as in the window.
constexpr float wheelNotch = 70;

class Page {
 public:
  Page(const PageConfig& config, Size content, std::function<bool(const Engine&)> backLeaves)
      : config_(config), backLeaves_(std::move(backLeaves)) {
    view_ = fitted(content);
    EngineConfig ec;
    ec.platform = config.platform;
    // A page played by touch first (a phone) has no key to name.
    ec.keyboard = !dolve_touch_first();
    ec.contentWidth = content.width, ec.contentHeight = content.height;
    ec.pixelScale = view_.scale;
    ec.startMs = static_cast<double>(config.seedSeconds) * 1000.0;
    ec.dataDir = config.dataDir;
    engine_ = std::make_unique<Engine>(ec, backend_);
    profile_ = std::make_unique<WebProfile>(engine_->storage(), "Player", TextOut::standardError());
    if (!config.servicesUrl.empty())
      online_ = std::make_unique<online::OnlineProfile>(
          config.servicesUrl, *profile_, std::make_unique<FetchTransport>(),
          std::make_unique<JsonOnlineStore>(engine_->storage(), config.servicesUrl, TextOut::standardError()),
          TextOut::standardError());
    engine_->services().setBackend(online_ ? static_cast<ServicesBackend*>(online_.get()) : profile_.get());
    engine_->services().setOnline(config.servicesOnline);
    // Only headless runs dump the record; a long session should not grow it forever.
    engine_->events().setEnabled(config.headless);
    script_ = std::make_unique<ScriptRunner>(
        *engine_,
        [this](const std::string& path) -> std::string {
          refit();
          renderer_.draw(*engine_, view_, true);
          char* error = dolve_save_shot(path.c_str());
          std::string out = error ? error : "";
          std::free(error);
          return out;
        },
        TextOut([this](std::string_view s) { scriptOut_ += s; }));
  }

  void start(std::function<void(Engine&)>& startGame) {
    if (startGame) startGame(*engine_);
    engine_->settle();
    engine_->appEvent(AppEvent::Started);
    publishView();
    // The page runs an address's script through its test hook, so its dumps land there too.
    dolve_started();
    emscripten_request_animation_frame_loop(
        [](double now, void* self) -> EM_BOOL {
          static_cast<Page*>(self)->animationFrame(now);
          return EM_TRUE;
        },
        this);
  }

  /// One browser frame: real time moves the clock (not headless), and the canvas is redrawn
  /// when the picture changed.
  void animationFrame(double now) {
    if (!config_.headless && !engine_->suspended() && last_ > 0) {
      // Whole milliseconds, the rest carried to the next frame, so inputs land on whole clock
      // times (what a round's record keeps); a stall beyond the longest step is cut short.
      double behind = std::max(0.0, now - last_);
      double step = std::floor(std::min(behind, longestStepMs));
      last_ = behind > longestStepMs ? now : last_ + step;
      engine_->advance(step);
    } else {
      last_ = now;
    }
    refit();
    renderer_.draw(*engine_, view_);
  }

  void touch(int phase, float px, float py) {
    // Whole content units (about a device pixel on a phone), which a round's record keeps in
    // a byte or two.
    float x = std::round(view_.toContentX(px)), y = std::round(view_.toContentY(py));
    switch (phase) {
      case 0:
        engine_->touchBegan(x, y);
        break;
      case 1:
        engine_->touchMoved(x, y);
        break;
      case 2:
        engine_->touchEnded(x, y);
        break;
      default:
        engine_->touchCancelled();
        break;
    }
  }

  /// The mouse wheel or a touchpad turned by amount, down the page as the browser counts it:
  /// in the canvas's pixels, or in lines of text.
  void wheel(float amount, bool lines) {
    // A notch of a wheel is three lines in a browser, and moves a list as far as in the window.
    float units = lines ? amount * wheelNotch / 3 : amount / view_.scale;
    if (units != 0) engine_->wheel(-units);
  }

  void visibility(bool hidden) {
    engine_->appEvent(hidden ? AppEvent::Suspended : AppEvent::Resumed);
    // The time spent hidden never reaches the clock.
    last_ = 0;
  }

  void exiting() { engine_->appEvent(AppEvent::Exiting); }

  /// The browser's Back: Escape to the game; true when the game had no use for it and lets it
  /// leave the page.
  bool back() {
    if (key("escape")) return false;
    return backLeaves_ && backLeaves_(*engine_);
  }

  /// A key press the page read ("ctrl+p"); true when the game used it.
  bool key(const std::string& text) {
    std::optional<KeyEvent> press = parseKeyPress(text);
    return press && engine_->keyPressed(*press);
  }

  /// Text the page's keyboard typed; true when a text field took it.
  bool text(const std::string& typed) { return engine_->textTyped(typed); }

  /// The page stopped or started being the game's (a phone turned on its side and back).
  void focus(bool gained) { engine_->appEvent(gained ? AppEvent::FocusGained : AppEvent::FocusLost); }

  /// Runs script lines; the answer is JSON: ok, error and the line that failed, and the dumps.
  std::string runScript(const std::string& text) {
    nlohmann::json answer{{"ok", true}, {"dumps", nlohmann::json::array()}};
    if (!config_.headless) {
      answer["ok"] = false;
      answer["error"] = "scripts run only in a headless page (?headless)";
      return jsonText(answer);
    }
    std::vector<std::string> lines = linesOf(text);
    for (int number = 1; number <= static_cast<int>(lines.size()); ++number) {
      std::string& line = lines[static_cast<std::size_t>(number - 1)];
      if (!line.empty() && line.back() == '\r') line.pop_back();
      ScriptRunner::Result r = script_->run(line);
      collectDumps(answer);
      if (!r.ok) {
        answer["ok"] = false;
        answer["error"] = r.error;
        answer["line"] = number;
        answer["text"] = line;
        break;
      }
      if (r.quit) break;
    }
    refit();
    renderer_.draw(*engine_, view_);
    return jsonText(answer);
  }

  /// The frame that passes after each touch phase in a script.
  std::string frame() {
    if (!config_.headless) return R"({"ok":false,"error":"frames are stepped only in a headless page"})";
    engine_->advanceFrame();
    refit();
    renderer_.draw(*engine_, view_);
    return R"({"ok":true})";
  }

 private:
  static PixelSize canvasPixels() {
    int size[2] = {1, 1};
    dolve_canvas_size(size);
    return {size[0], size[1]};
  }

  static Viewport fitted(Size content) { return fitContent(content, canvasPixels()); }

  /// Lays the game out for the page's shape as it is now (a phone on its side keeps its upright
  /// one) and fits what the game has laid out into the canvas: a scene that keeps its size until
  /// the next one is letterboxed meanwhile.
  void refit() {
    int css[2] = {1, 1};
    dolve_css_size(css);
    Size wanted = pageContent({css[0], css[1]});
    if (!(wanted == engine_->wantedSize())) engine_->resize(wanted);
    Viewport v = fitted({engine_->w(), engine_->h()});
    if (v.scale == view_.scale && v.offsetX == view_.offsetX && v.offsetY == view_.offsetY &&
        v.content == view_.content)
      return;
    view_ = v;
    engine_->setPixelScale(view_.scale);
    publishView();
  }

  void publishView() {
    dolve_set_view(view_.scale, view_.offsetX, view_.offsetY, view_.content.width, view_.content.height);
  }

  void collectDumps(nlohmann::json& answer) {
    for (const std::string& l : linesOf(std::exchange(scriptOut_, {})))
      if (!l.empty()) answer["dumps"].push_back(l);
  }

  PageConfig config_;
  std::function<bool(const Engine&)> backLeaves_;
  WebBackend backend_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<WebProfile> profile_;
  std::unique_ptr<online::OnlineProfile> online_;  // over profile_
  CanvasRenderer renderer_;
  Viewport view_;
  std::string scriptOut_;  // what the script's dumps wrote
  std::unique_ptr<ScriptRunner> script_;
  double last_ = 0;
};

/// The one page of the run; it lives until the tab closes.
Page* page = nullptr;

}  // namespace

PageConfig pageConfig() {
  PageConfig c;
  bool given = false;
  std::string platform = pageOption("platform", &given);
  if (given && !parsePlatform(platform, c.platform))
    TextOut::standardError() << "dolve: ?platform takes android, ios or other; playing as other\n";
  pageOption("headless", &c.headless);
  std::string seed = pageOption("seed", &given);
  c.seedSeconds = c.headless ? 0 : static_cast<long long>(std::time(nullptr));
  if (given) {
    bool whole = !seed.empty() && seed.size() <= 12 && seed.find_first_not_of("0123456789") == std::string::npos;
    if (whole)
      c.seedSeconds = std::stoll(seed);
    else
      TextOut::standardError() << "dolve: ?seed takes a whole number of seconds; ignored\n";
  }
  std::string services = pageOption("services", &given);
  if (given && services != "online" && services != "offline")
    TextOut::standardError() << "dolve: ?services takes online or offline; starting online\n";
  c.servicesOnline = !given || services != "offline";
  std::string url = pageOption("services-url", &given);
  if (given && online::serverUrlAllowed(url))
    c.servicesUrl = url;
  else if (given)
    TextOut::standardError()
        << "dolve: ?services-url takes an https:// address (http:// only on this computer: 127.0.0.1, "
           "localhost); playing with the local profile\n";
  if (!pageOption("script").empty() && !c.headless)
    TextOut::standardError() << "dolve: ?script runs only with ?headless; ignored\n";
  return c;
}

void runPage(const PageConfig& config, std::function<void(Engine&)> startGame,
             std::function<bool(const Engine&)> backLeaves) {
  int css[2] = {1, 1};
  dolve_css_size(css);
  Size content = pageContent({css[0], css[1]});
  page = new Page(config, content, std::move(backLeaves));
  page->start(startGame);
}

}  // namespace engine::web

// Called by the page (page.js).
extern "C" {

EMSCRIPTEN_KEEPALIVE void dolve_touch(int phase, float x, float y) {
  if (engine::web::page) engine::web::page->touch(phase, x, y);
}

EMSCRIPTEN_KEEPALIVE void dolve_wheel(float amount, int lines) {
  if (engine::web::page) engine::web::page->wheel(amount, lines != 0);
}

EMSCRIPTEN_KEEPALIVE void dolve_visibility(int hidden) {
  if (engine::web::page) engine::web::page->visibility(hidden != 0);
}

EMSCRIPTEN_KEEPALIVE void dolve_exiting() {
  if (engine::web::page) engine::web::page->exiting();
}

EMSCRIPTEN_KEEPALIVE int dolve_key(const char* text) {
  return engine::web::page && engine::web::page->key(text) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int dolve_back() { return engine::web::page && engine::web::page->back() ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE int dolve_text(const char* text) {
  return engine::web::page && engine::web::page->text(text) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void dolve_focus(int gained) {
  if (engine::web::page) engine::web::page->focus(gained != 0);
}

EMSCRIPTEN_KEEPALIVE const char* dolve_script(const char* text) {
  static std::string answer;
  answer = engine::web::page ? engine::web::page->runScript(text) : R"({"ok":false,"error":"not started"})";
  return answer.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* dolve_frame() {
  static std::string answer;
  answer = engine::web::page ? engine::web::page->frame() : R"({"ok":false,"error":"not started"})";
  return answer.c_str();
}
}
