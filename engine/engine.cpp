#include "engine/engine.h"

#include "engine/utf8.h"

namespace engine {

namespace {

InputEvent touchInput(InputEvent::Kind kind, float x, float y) {
  InputEvent e;
  e.kind = kind, e.x = x, e.y = y;
  return e;
}

}  // namespace

Engine::Engine(const EngineConfig& config, Backend& backend)
    : config_(config),
      backend_(backend),
      clock_(config.startMs),
      events_(clock_),
      stage_(backend),
      tweens_(clock_),
      touches_(stage_),
      focus_(stage_, touches_, config.contentWidth, config.contentHeight),
      scenes_(*this),
      popups_(*this),
      services_(*this),
      storage_(config.dataDir),
      analytics_(config.dataDir, clock_, events_),
      wanted_{config.contentWidth, config.contentHeight} {
  touches_.setArea(config.contentWidth, config.contentHeight);
}

Engine::~Engine() {
  // Scenes first: their destroy handlers may still use the rest of the engine.
  scenes_.destroyAll();
  // Ends the callbacks tied to the application while the other members still exist. Left to its
  // own destructor, life_ would go after nearly all of them, being declared near the top.
  life_.expire();
}

Sound Engine::loadSound(const std::string& file) { return Sound{file, backend_.loadSound(file)}; }

void Engine::play(const Sound& sound) {
  events_.record("sound", {{"file", sound.file}});
  backend_.playSound(sound.handle);
}

void Engine::vibrate() {
  events_.record("vibrate");
  backend_.vibrate();
}

void Engine::openUrl(const std::string& url) {
  events_.record("url", {{"url", url}});
  backend_.openUrl(url);
}

void Engine::copyToClipboard(const std::string& text) {
  events_.record("clipboard", {{"text", text}});
  backend_.setClipboard(text);
}

void Engine::onInput(Tie owner, std::function<void(const InputEvent&)> fn) {
  inputListeners_.push_back({std::move(owner), std::move(fn)});
}

// Takes its own copy of the input to stamp with the clock and frame count; the caller's is left as
// it was.
void Engine::heard(InputEvent e) {
  if (inputListeners_.empty()) return;
  e.time = clock_.now();
  e.frames = clock_.frames();
  std::erase_if(inputListeners_, [](const InputListener& l) { return !l.owner.alive(); });
  // Loops over a copy because a listener may call onInput() and move the vector's storage. The
  // second check covers an owner that an earlier listener has just ended.
  for (const InputListener& l : std::vector<InputListener>(inputListeners_))
    if (l.owner.alive()) l.fn(e);
}

void Engine::replay(const InputEvent& e) {
  using Kind = InputEvent::Kind;
  switch (e.kind) {
    case Kind::Began:
      return touchBegan(e.x, e.y);
    case Kind::Moved:
      return touchMoved(e.x, e.y);
    case Kind::Ended:
      return touchEnded(e.x, e.y);
    case Kind::Cancelled:
      return touchCancelled();
    case Kind::Key:
      keyPressed(e.key);
      return;
    case Kind::App:
      return appEvent(e.app);
    case Kind::Resize:
      return resize({e.x, e.y});
  }
}

void Engine::onResize(Tie owner, std::function<void(Size before)> fn) {
  // Objects come and go far more often than the screen changes shape.
  std::erase_if(resizeListeners_, [](const ResizeListener& l) { return !l.owner.alive(); });
  resizeListeners_.push_back({std::move(owner), std::move(fn)});
}

void Engine::anchor(DisplayObject& object, AnchorFn at) {
  onResize(object.tie(), [this, ref = Ref<DisplayObject>(object), at, was = at()](Size) mutable {
    DisplayObject* o = ref.get();
    if (!o) return;
    auto now = at();
    float dx = now.first - was.first, dy = now.second - was.second;
    was = now;
    tweens_.remap(
        *o, [dx](float v) { return v + dx; }, [dy](float v) { return v + dy; });
  });
}

void Engine::rewrap(Text& text, std::function<float()> wrap, Keep keep) {
  onResize(text.tie(), [this, ref = Ref<Text>(text), wrap = std::move(wrap), keep](Size) {
    Text* t = ref.get();
    if (!t) return;
    float was = t->size().height;
    t->setWrapWidth(wrap());
    if (keep == Keep::Centre) return;
    float dy = (t->size().height - was) / 2;
    tweens_.remap(
        *t, [](float v) { return v; }, [dy](float v) { return v + dy; });
  });
}

void Engine::resize(Size content) {
  wanted_ = content;
  const Scene* scene = scenes_.current();
  if (scene && !scene->followsResize()) return;
  applySize();
  settle();
}

void Engine::applySize() {
  Size before{config_.contentWidth, config_.contentHeight};
  if (wanted_.width == before.width && wanted_.height == before.height) return;
  InputEvent in;
  in.kind = InputEvent::Kind::Resize, in.x = wanted_.width, in.y = wanted_.height;
  heard(in);
  // Not a recorded cancel: the resize stands for it when a round is played again.
  touches_.cancelled(clock_.now());
  config_.contentWidth = wanted_.width, config_.contentHeight = wanted_.height;
  touches_.setArea(wanted_.width, wanted_.height);
  focus_.setArea(wanted_.width, wanted_.height);
  std::erase_if(resizeListeners_, [](const ResizeListener& l) { return !l.owner.alive(); });
  for (const ResizeListener& l : std::vector<ResizeListener>(resizeListeners_))
    if (l.owner.alive()) l.fn(before);
  if (guest_) guest_->hostResized(wanted_);
}

void Engine::appEvent(AppEvent e) {
  // A second suspend, or a resume while running, changes nothing and is not heard.
  if ((e == AppEvent::Suspended && suspended_) || (e == AppEvent::Resumed && !suspended_)) return;
  InputEvent in;
  in.kind = InputEvent::Kind::App, in.app = e;
  heard(in);
  if (e == AppEvent::Suspended) suspended_ = true;
  if (e == AppEvent::Resumed) suspended_ = false;
  if (appEvents_) appEvents_(e);
  std::erase_if(appListeners_, [](const AppListener& l) { return !l.owner.alive(); });
  // Listeners added meanwhile hear the next event.
  std::size_t count = appListeners_.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (!appListeners_[i].owner.alive()) continue;
    auto fn = appListeners_[i].fn;
    fn(e);
  }
  settle();
}

void Engine::onAppEvent(Tie owner, std::function<void(AppEvent)> fn) {
  appListeners_.push_back({std::move(owner), std::move(fn)});
}

void Engine::onWheel(DisplayObject& scope, std::function<void(float dy)> fn) {
  wheelHandlers_.push_back({Ref<DisplayObject>(scope), std::move(fn)});
}

void Engine::wheel(float dy) {
  if (guest_) return;  // nothing of a guest scrolls
  events_.record("wheel", {{"dy", dy}});
  std::erase_if(wheelHandlers_, [](const WheelHandler& h) { return !h.scope; });
  const Group* modal = touches_.modalRoot();
  for (auto it = wheelHandlers_.rbegin(); it != wheelHandlers_.rend(); ++it) {
    DisplayObject* scope = it->scope.get();
    bool inside = !modal;
    for (const DisplayObject* o = scope; o && !inside; o = o->parent()) inside = o == modal;
    if (!inside) continue;
    auto fn = it->fn;  // the handler may add another
    fn(dy);
    break;
  }
  settle();
}

void Engine::showGuest(std::unique_ptr<Guest> guest) {
  guest_ = std::move(guest);
  // The host's finger, if one was down, is not the guest's.
  touches_.cancelled(clock_.now());
}

Box Engine::shownArea() {
  Placement p = shownPlacement();
  Engine& e = shown();
  return {static_cast<float>(p.tx), static_cast<float>(p.ty), static_cast<float>(p.tx + p.sx * e.w()),
          static_cast<float>(p.ty + p.sy * e.h())};
}

void Engine::settle() {
  // A guest is dropped here, after its own calls have returned.
  if (guest_ && guest_->done()) guest_.reset();
  // A scene change may remove objects, and a new scene's handlers may ask for another change.
  for (int guard = 0; guard < 16; ++guard) {
    popups_.dropOrphans();
    stage_.sweep();
    if (!scenes_.changePending()) break;
    // The next scene is built for the size the screen has now.
    applySize();
    scenes_.applyPending();
  }
  popups_.dropOrphans();
  stage_.sweep();
}

// The order matters: frame callbacks see positions the tweens have already moved, and the ring is
// placed after both, so it does not trail its control by a frame.
void Engine::runFrame() {
  clock_.beginFrame();
  tweens_.update();
  clock_.runFrameCallbacks();
  focus_.follow();
  settle();
}

void Engine::advance(double ms) {
  if (suspended_ || ms <= 0) return;
  double target = clock_.now() + ms;
  for (;;) {
    auto due = clock_.nextTimerDue();
    double frame = clock_.nextFrameTime();
    if (due && *due <= target && *due <= frame) {
      clock_.runNextTimer();
      settle();
    } else if (frame <= target) {
      runFrame();
    } else {
      break;
    }
  }
  clock_.moveTo(target);
  if (guest_) {
    guest_->advance(ms);
    settle();
  }
}

void Engine::advanceFrame() {
  if (suspended_) return;
  advance(clock_.nextFrameTime() - clock_.now());
}

// A touch's phase is heard as it reaches the game (held inside the visible area), or not at
// all when it reaches nothing, so a round's record holds what its replay will hear.

void Engine::touchBegan(float x, float y) {
  if (guest_) {
    guest_->touch(InputEvent::Kind::Began, x, y);
    return settle();
  }
  auto at = touches_.taken(TouchEvent::Phase::Began, x, y);
  if (!at) return;
  // A finger takes over from the keyboard.
  focus_.hide();
  heard(touchInput(InputEvent::Kind::Began, at->first, at->second));
  touches_.began(at->first, at->second, clock_.now());
  settle();
}

void Engine::touchMoved(float x, float y) {
  if (guest_) {
    guest_->touch(InputEvent::Kind::Moved, x, y);
    return settle();
  }
  auto at = touches_.taken(TouchEvent::Phase::Moved, x, y);
  if (!at) return;
  heard(touchInput(InputEvent::Kind::Moved, at->first, at->second));
  touches_.moved(at->first, at->second, clock_.now());
  settle();
}

void Engine::touchEnded(float x, float y) {
  if (guest_) {
    guest_->touch(InputEvent::Kind::Ended, x, y);
    return settle();
  }
  auto at = touches_.taken(TouchEvent::Phase::Ended, x, y);
  if (!at) return;
  heard(touchInput(InputEvent::Kind::Ended, at->first, at->second));
  touches_.ended(at->first, at->second, clock_.now());
  settle();
}

void Engine::touchCancelled() {
  if (guest_) {
    guest_->touch(InputEvent::Kind::Cancelled, 0, 0);
    return settle();
  }
  if (!touches_.taken(TouchEvent::Phase::Cancelled, 0, 0)) return;
  heard(touchInput(InputEvent::Kind::Cancelled, 0, 0));
  touches_.cancelled(clock_.now());
  settle();
}

bool Engine::textTyped(const std::string& text) {
  // The system's text is whatever its input method made of it; the field takes what it can show.
  bool used = keys_.deliverText(utf8::repaired(text), touches_.modalRoot());
  settle();
  return used;
}

bool Engine::keyPressed(KeyEvent e) {
  e.time = clock_.now();
  InputEvent in;
  in.kind = InputEvent::Kind::Key, in.key = e;
  heard(in);
  bool used = true;
  if (e.key == Key::F11 && !e.ctrl && !e.alt) {
    events_.record("fullscreen");
    backend_.toggleFullscreen();
  } else if (e.key == Key::Q && e.ctrl) {
    events_.record("quit");
    requestQuit();
  } else if (guest_) {
    guest_->key(e);
  } else if (keys_.deliver(e, touches_.modalRoot())) {
    // The screen used the key for its own: the ring is not where the player looks.
    focus_.hide();
  } else {
    used = focus_.key(e);
  }
  settle();
  return used;
}

}  // namespace engine
