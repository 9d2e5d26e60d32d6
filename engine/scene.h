#pragma once
/// Scenes and the scene manager. A scene is registered by name and opened by name. When one
/// scene replaces another the order is: the new one is created, the old one will hide, the new
/// one will show, the old one did hide and is destroyed, the new one did show. A hidden scene is
/// always destroyed, so that nothing of it runs off screen and the next visit builds it afresh.
/// Opening the scene on display builds a fresh one and retires the old one like any other exit. A change
/// requested inside a handler takes effect once that handler returns.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/clock.h"
#include "engine/display.h"
#include "engine/keys.h"

namespace engine {

class Engine;
enum class AppEvent;

class Scene {
 public:
  explicit Scene(Engine& engine) : engine_(engine) {}
  virtual ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  /// Build the display objects; called once per instance, before the scene is shown.
  virtual void create() {}
  /// Called just before the scene comes on screen, and once it is there.
  virtual void willShow() {}
  virtual void didShow() {}
  /// Called just before the scene leaves the screen, and once it has left.
  virtual void willHide() {}
  virtual void didHide() {}
  /// Called when the scene is discarded, before its objects and callbacks go.
  virtual void destroy() {}

  Engine& engine() const { return engine_; }
  /// The scene's root group; everything it shows goes in here.
  Group& view() const { return *view_; }
  const std::string& name() const { return name_; }
  /// Callbacks tied to this die with the scene.
  Tie tie() const { return life_.tie(); }

  /// A one-shot timer owned by this scene.
  TimerId after(double ms, std::function<void()> fn);
  /// A repeating timer owned by this scene.
  TimerId every(double ms, std::function<void()> fn);
  /// A per-frame callback owned by this scene; busy, when given, says whether it has work now
  /// (see Clock::onFrame).
  FrameId onFrame(std::function<void()> fn, std::function<bool()> busy = {});
  /// A screen-wide touch handler owned by this scene.
  ScreenHandlerId onScreenTouch(std::function<void(const TouchEvent&)> fn);
  /// A key handler owned by this scene (see Keys); fn returns true when it used the key.
  KeyHandlerId onKey(std::function<bool(const KeyEvent&)> fn);
  /// Hears the application's events (focus lost, suspended, ...) while this scene is on screen.
  void onAppEvent(std::function<void(AppEvent)> fn);
  /// Lays the scene out again when the visible content area changes, given the size before
  /// (engine().w() and h() are the new one). A scene without one keeps its size until the next
  /// scene opens.
  void onResize(std::function<void(Size before)> fn);
  /// Engine::anchor for an object of this scene; the scene then follows resizes.
  void anchor(DisplayObject& object, std::function<std::pair<float, float>()> at);
  /// True once the scene lays out again on a resize.
  bool followsResize() const { return followsResize_; }

 private:
  friend class SceneManager;
  Engine& engine_;
  std::string name_;
  Group* view_ = nullptr;
  bool followsResize_ = false;
  Lifetime life_;
};

class SceneManager {
 public:
  using Factory = std::function<std::unique_ptr<Scene>(Engine&)>;

  explicit SceneManager(Engine& engine) : engine_(engine) {}
  ~SceneManager();

  /// Registers a scene under a name; a second registration replaces the first.
  void add(const std::string& name, Factory factory);
  bool has(const std::string& name) const { return factories_.count(name) != 0; }

  /// Asks for the named scene; it comes on screen at the next safe point. An unknown name is
  /// reported on standard error and changes nothing. Returns false for an unknown name.
  bool open(const std::string& name);

  /// The scene on display, if any.
  Scene* current() const { return current_.get(); }
  std::string currentName() const { return current_ ? current_->name() : std::string(); }
  /// True while a scene change waits to happen.
  bool changePending() const { return pending_.has_value(); }

  /// Carries out a requested change; the engine calls it after every event.
  void applyPending();
  /// Destroys every scene (at shutdown).
  void destroyAll();

 private:
  std::unique_ptr<Scene> build(const std::string& name);
  void destroyScene(std::unique_ptr<Scene> scene);

  Engine& engine_;
  std::map<std::string, Factory> factories_;
  std::unique_ptr<Scene> current_;
  std::optional<std::string> pending_;
  bool applying_ = false;
};

}  // namespace engine
