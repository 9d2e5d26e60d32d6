#pragma once
/// The engine: one object that owns the clock, the display tree, tweens, touches, scenes,
/// popups, the game-services client, sounds, storage, analytics and the random generator, and that runs every step in
/// the same order: timers and frames in time order (timers first at a tie; a frame moves the
/// tweens, then runs the frame callbacks), and after each of them the removed objects are freed
/// and a requested scene change is carried out.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/analytics.h"
#include "engine/backend.h"
#include "engine/clock.h"
#include "engine/display.h"
#include "engine/events.h"
#include "engine/focus.h"
#include "engine/keys.h"
#include "engine/popups.h"
#include "engine/random.h"
#include "engine/scene.h"
#include "engine/services.h"
#include "engine/storage.h"
#include "engine/touch.h"
#include "engine/tween.h"

namespace engine {

/// How the engine is set up.
struct EngineConfig {
  Platform platform = Platform::Other;
  float contentWidth = 640;   ///< the visible content area, content units (w)
  float contentHeight = 960;  ///< (h)
  float pixelScale = 1;       ///< device pixels per content unit
  double startMs = 0;         ///< the clock's first reading
  std::string dataDir;        ///< the app's documents folder
  bool keyboard = true;       ///< a keyboard is at hand (not on a phone's page, played by touch)
};

/// A sound loaded once and played by its handle.
struct Sound {
  std::string file;
  int handle = -1;
};

/// What happens to the application: Suspended and Resumed bracket a time in the background
/// (minimised: the clock stands still); FocusLost and FocusGained bracket a time when another
/// window has the player's attention (the clock runs on).
enum class AppEvent { Started, Suspended, Resumed, Exiting, FocusLost, FocusGained };

/// One input as it reached the engine: a touch's phase, a key press or an application event,
/// with the clock as it stood. What a run is recorded as, and played again from.
struct InputEvent {
  enum class Kind : std::uint8_t { Began, Moved, Ended, Cancelled, Key, App, Resize };
  Kind kind = Kind::Began;
  double time = 0;                   ///< clock time, ms
  std::int64_t frames = 0;           ///< frames run before it
  float x = 0, y = 0;                ///< a touch's point, or a resize's new w and h, content units
  KeyEvent key;                      ///< Kind::Key
  AppEvent app = AppEvent::Started;  ///< Kind::App
  bool operator==(const InputEvent&) const = default;
};

class Engine;

/// Another engine shown in an engine's place for a while (a recorded round played back): its
/// stage is drawn and dumped instead, and the player's touches and keys go to it, while the
/// host's own scenes stand still behind it. The host drops it once it is done.
class Guest {
 public:
  virtual ~Guest() = default;
  /// The engine whose stage is shown.
  virtual Engine& shown() = 0;
  /// The host's clock moved on by ms.
  virtual void advance(double ms) = 0;
  /// A touch's phase or a key press of the player, at the host's clock.
  virtual void touch(InputEvent::Kind phase, float x, float y) = 0;
  virtual void key(const KeyEvent& e) = 0;
  /// True once the player has closed it.
  virtual bool done() const = 0;
  /// Where the shown engine's content area sits in the host's: a round played on another
  /// shape of screen is fitted into this one.
  virtual Placement placement() const { return {}; }
  /// The host's visible content area is now host.
  virtual void hostResized(Size host) { (void)host; }
};

class Engine {
 public:
  Engine(const EngineConfig& config, Backend& backend);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Clock& clock() { return clock_; }
  Tweens& tweens() { return tweens_; }
  Stage& stage() { return stage_; }
  Touches& touches() { return touches_; }
  Keys& keys() { return keys_; }
  FocusRing& focus() { return focus_; }
  SceneManager& scenes() { return scenes_; }
  const SceneManager& scenes() const { return scenes_; }
  Popups& popups() { return popups_; }
  GameServices& services() { return services_; }
  EventLog& events() { return events_; }
  JsonStore& storage() { return storage_; }
  Analytics& analytics() { return analytics_; }
  Random& random() { return random_; }
  Backend& backend() { return backend_; }

  /// The clock's reading, ms.
  double now() const { return clock_.now(); }
  /// Callbacks tied to this live as long as the application.
  Tie tie() const { return life_.tie(); }

  Platform platform() const { return config_.platform; }
  /// Whether the player has a keyboard at hand, for the texts that name a key.
  bool keyboard() const { return config_.keyboard; }
  /// Width and height of the visible content area, content units.
  float w() const { return config_.contentWidth; }
  float h() const { return config_.contentHeight; }
  /// The visible content area is now content (the window or the page changed shape). The scene
  /// on display lays out again at once if it can (it hears onResize); otherwise the new size
  /// waits for the next scene, and until then the runner keeps fitting the old one. A touch
  /// under way is taken away: what it pressed has moved.
  void resize(Size content);
  /// The size asked for by the last resize, applied or not.
  Size wantedSize() const { return wanted_; }
  /// Hears every resize as it is applied, with the size before, while owner lives; in the
  /// order they were added.
  void onResize(Tie owner, std::function<void(Size before)> fn);
  /// A point of the screen an object is placed from (its centre, its bottom), worked out from
  /// the sizes as they are when it is called.
  using AnchorFn = std::function<std::pair<float, float>()>;
  /// After every resize while object lives, moves it (and its slides under way) by as much as
  /// the point anchor gives has moved.
  void anchor(DisplayObject& object, AnchorFn anchor);
  /// After every resize while text lives, wraps it at the width wrap gives and moves it so that
  /// its top stays where it was (a text placed by its top, with more below it), or its centre.
  enum class Keep { Top, Centre };
  void rewrap(Text& text, std::function<float()> wrap, Keep keep);
  /// Device pixels per content unit; "@2x" pictures are used from 1.5 on.
  float pixelScale() const { return config_.pixelScale; }
  void setPixelScale(float s) { config_.pixelScale = s; }
  const std::string& dataDir() const { return config_.dataDir; }

  /// The colour behind every scene.
  Color background() const { return background_; }
  void setBackground(Color c) { background_ = c; }

  Sound loadSound(const std::string& file);
  void play(const Sound& sound);
  void vibrate();
  void openUrl(const std::string& url);
  /// Puts a text on the clipboard (recorded as a "clipboard" event).
  void copyToClipboard(const std::string& text);

  /// The game's handler of application events.
  void setAppEventHandler(std::function<void(AppEvent)> fn) { appEvents_ = std::move(fn); }
  /// Hears every application event after the game's handler, while owner lives.
  void onAppEvent(Tie owner, std::function<void(AppEvent)> fn);
  /// Reports an application event; while suspended the clock stands still.
  void appEvent(AppEvent e);
  bool suspended() const { return suspended_; }

  /// Runs everything that falls due in the next ms milliseconds of clock time.
  void advance(double ms);
  /// Runs everything due up to (and including) the next frame.
  void advanceFrame();
  /// A touch's phases, delivered at the current clock time.
  void touchBegan(float x, float y);
  void touchMoved(float x, float y);
  void touchEnded(float x, float y);
  /// The platform took the touch under way away (focus lost, app suspended).
  void touchCancelled();
  /// A key press at the current clock time. F11 toggles the window's fullscreen and Ctrl+Q
  /// asks to quit; every other press goes to the key handlers (see Keys), and one that none of
  /// them used to the focus ring (see FocusRing). Returns true when something used the press
  /// (a web page leaves an unused Back to the browser).
  bool keyPressed(KeyEvent e);
  /// Text typed on the keyboard, as the system composed it (a letter with its case and accent,
  /// punctuation); only an open text field hears it (see Keys::addText). It is no key press: it
  /// plays nothing. Returns true when something used it.
  bool textTyped(const std::string& text);

  /// Hears every input as it arrives, before anything else does, while owner lives.
  void onInput(Tie owner, std::function<void(const InputEvent&)> fn);
  /// Delivers a recorded input now, as the platform delivered it.
  void replay(const InputEvent& e);

  /// Shows guest in this engine's place until it is done (replacing one shown before).
  void showGuest(std::unique_ptr<Guest> guest);
  /// The guest on display, or null.
  Guest* guest() { return guest_.get(); }
  /// The engine whose stage is on screen: the guest's while one is up, else this one.
  Engine& shown() { return guest_ ? guest_->shown() : *this; }
  /// Where the shown engine's stage is drawn from: at the origin, or the guest's placement.
  Placement shownPlacement() const { return guest_ ? guest_->placement() : Placement{}; }
  /// The part of this content area the shown engine may paint, content units.
  Box shownArea();

  /// Asks the runner to end the run, as the window's close button does.
  void requestQuit() { quitRequested_ = true; }
  /// True once something asked to end the run.
  bool quitRequested() const { return quitRequested_; }

  /// Frees removed objects, closes popups whose owner is gone and carries out a requested scene
  /// change; runs after every event.
  void settle();

  /// The mouse wheel turned by dy content units (positive: away from the player, towards the
  /// top of a list). The newest live wheel handler hears it; none while a modal overlay that
  /// does not hold its scope is up.
  void wheel(float dy);
  /// Adds a wheel handler that lives as long as scope does.
  void onWheel(DisplayObject& scope, std::function<void(float dy)> fn);

 private:
  void runFrame();
  void heard(InputEvent e);
  /// Makes the wanted size the content area's, when it differs.
  void applySize();

  EngineConfig config_;
  Backend& backend_;
  Lifetime life_;
  Clock clock_;
  EventLog events_;
  Stage stage_;
  Tweens tweens_;
  Touches touches_;
  Keys keys_;
  FocusRing focus_;
  SceneManager scenes_;
  Popups popups_;
  GameServices services_;
  JsonStore storage_;
  Analytics analytics_;
  Random random_;
  Color background_{0, 0, 0, 1};
  std::function<void(AppEvent)> appEvents_;
  struct AppListener {
    Tie owner;
    std::function<void(AppEvent)> fn;
  };
  std::vector<AppListener> appListeners_;
  struct WheelHandler {
    Ref<DisplayObject> scope;
    std::function<void(float)> fn;
  };
  std::vector<WheelHandler> wheelHandlers_;
  struct InputListener {
    Tie owner;
    std::function<void(const InputEvent&)> fn;
  };
  std::vector<InputListener> inputListeners_;
  struct ResizeListener {
    Tie owner;
    std::function<void(Size)> fn;
  };
  std::vector<ResizeListener> resizeListeners_;
  Size wanted_;
  std::unique_ptr<Guest> guest_;
  bool suspended_ = false;
  bool quitRequested_ = false;
};

}  // namespace engine
