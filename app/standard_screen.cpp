#include "app/standard_screen.h"

#include "engine/engine.h"

namespace dolve {

namespace {
constexpr double slideMs = 500;
constexpr double leaveDelayMs = 510;
}  // namespace

StandardScreen::StandardScreen(engine::Scene& scene, Globals& g, const std::string& title) : scene_(scene), g_(g) {
  engine::Group& view = scene.view();
  titleGroup_ = &view.addGroup();
  centerGroup_ = &view.addGroup();
  bottomGroup_ = &view.addGroup();

  engine::Rect& bar = titleGroup_->addRect(g.w, g.titleBarHeight, g.titleBarColor);
  bar.setPosition(g.w / 2, g.titleBarHeight / 2);
  engine::Text& text = titleGroup_->addText(
      title, {g.titleFontFace, g.titleFontSize, 0, engine::TextStyle::Align::Center}, g.titleFontColor);
  text.setPosition(g.titlePos.x, g.titlePos.y);

  titleGroup_->y = g.titleOffscreen;
  centerGroup_->x = g.w + 100;
  bottomGroup_->y = g.h + 500;
}

void StandardScreen::slideIn() {
  scene_.after(1, [this] {
    auto& t = scene_.engine().tweens();
    auto slide = engine::TweenDef().over(slideMs).ease(engine::Easing::OutExpo);
    t.to(*titleGroup_, engine::TweenDef(slide).toY(0));
    t.to(*centerGroup_, engine::TweenDef(slide).toX(0));
    t.to(*bottomGroup_, engine::TweenDef(slide).toY(g_.h - 100));
  });
}

void StandardScreen::slideOut() {
  auto& t = scene_.engine().tweens();
  auto slide = engine::TweenDef().over(slideMs).ease(engine::Easing::OutExpo);
  t.to(*titleGroup_, engine::TweenDef(slide).toY(g_.titleOffscreen));
  t.to(*centerGroup_, engine::TweenDef(slide).toX(-g_.w - 100));
  t.to(*bottomGroup_, engine::TweenDef(slide).toY(g_.h + 500));
}

void StandardScreen::leaveTo(const std::string& scene) {
  slideOut();
  scene_.after(leaveDelayMs, [this, scene] { scene_.engine().scenes().open(scene); });
}

void StandardScreen::installCloseScene() {
  g_.closeScene.install(scene_.tie(), [this] { slideOut(); });
}

}  // namespace dolve
