/*
 * Ties a scene's timers, frame callbacks and handlers to its life or its view, and switches
 * between scenes. A switch has two steps: open() only notes the name, and applyPending() later
 * builds the new scene, runs the hooks of both and destroys the old one.
 */
#include "engine/scene.h"

#include "engine/engine.h"
#include "engine/text_out.h"

namespace engine {

Scene::~Scene() = default;

TimerId Scene::after(double ms, std::function<void()> fn) { return engine_.clock().after(ms, tie(), std::move(fn)); }

TimerId Scene::every(double ms, std::function<void()> fn) { return engine_.clock().every(ms, tie(), std::move(fn)); }

FrameId Scene::onFrame(std::function<void()> fn, std::function<bool()> busy) {
  return engine_.clock().onFrame(tie(), std::move(fn), std::move(busy));
}

// Hangs on the view, which build() sets just before create(), so it cannot be used from a scene's
// constructor.
ScreenHandlerId Scene::onScreenTouch(std::function<void(const TouchEvent&)> fn) {
  return engine_.touches().addScreenHandler(view(), std::move(fn));
}

KeyHandlerId Scene::onKey(std::function<bool(const KeyEvent&)> fn) { return engine_.keys().add(view(), std::move(fn)); }

void Scene::onAppEvent(std::function<void(AppEvent)> fn) {
  // Like its touch and key handlers, a scene kept hidden hears nothing.
  engine_.onAppEvent(tie(), [view = Ref<Group>(view()), fn = std::move(fn)](AppEvent e) {
    if (view && visibleOnScreen(*view.get())) fn(e);
  });
}

void Scene::onResize(std::function<void(Size before)> fn) {
  followsResize_ = true;
  engine_.onResize(tie(), std::move(fn));
}

void Scene::anchor(DisplayObject& object, std::function<std::pair<float, float>()> at) {
  followsResize_ = true;
  engine_.anchor(object, std::move(at));
}

SceneManager::~SceneManager() = default;

void SceneManager::add(const std::string& name, Factory factory) { factories_[name] = std::move(factory); }

bool SceneManager::open(const std::string& name) {
  engine_.events().record("scene", {{"name", name}});
  if (!has(name)) {
    TextOut::standardError() << "dolve: there is no scene named \"" << name << "\"; staying on \"" << currentName()
                             << "\"\n";
    return false;
  }
  // A second request before the switch replaces the first.
  pending_ = name;
  return true;
}

std::unique_ptr<Scene> SceneManager::build(const std::string& name) {
  std::unique_ptr<Scene> scene = factories_.at(name)(engine_);
  scene->name_ = name;
  scene->view_ = &engine_.stage().sceneLayer().addGroup();
  scene->create();
  return scene;
}

// destroy() runs while the scene's tie and view still stand; only then does its life expire and
// its view leave the stage.
void SceneManager::destroyScene(std::unique_ptr<Scene> scene) {
  scene->destroy();
  scene->life_.expire();
  if (scene->view_) scene->view_->removeSelf();
  scene->view_ = nullptr;
}

// The request is cleared before building, so an open() made from a hook is kept for the next call,
// and applying_ stops a nested call from switching midway. The new scene is created before the old
// one hears willHide(), so both exist for a while.
void SceneManager::applyPending() {
  if (!pending_ || applying_) return;
  std::string name = *pending_;
  pending_.reset();
  applying_ = true;

  std::unique_ptr<Scene> next = build(name);
  next->view().toFront();

  std::unique_ptr<Scene> old = std::move(current_);
  if (old) old->willHide();
  next->willShow();
  if (old) {
    old->didHide();
    destroyScene(std::move(old));
  }
  current_ = std::move(next);
  current_->didShow();
  applying_ = false;
}

// Drops any waiting request and destroys the current scene without its hide hooks.
void SceneManager::destroyAll() {
  pending_.reset();
  if (current_) destroyScene(std::move(current_));
}

}  // namespace engine
