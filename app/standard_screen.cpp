#include "app/standard_screen.h"

#include "app/widgets.h"
#include "engine/engine.h"

namespace dolve {

namespace {
constexpr double leaveDelayMs = 510;  // the slide-out has finished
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
    engine::Engine& e = scene_.engine();
    slideTo(e, *titleGroup_, std::nullopt, 0.0f);
    slideTo(e, *centerGroup_, 0.0f, std::nullopt);
    slideTo(e, *bottomGroup_, std::nullopt, g_.h - 100);
  });
}

void StandardScreen::slideOut() {
  engine::Engine& e = scene_.engine();
  slideTo(e, *titleGroup_, std::nullopt, g_.titleOffscreen);
  slideTo(e, *centerGroup_, -g_.w - 100, std::nullopt);
  slideTo(e, *bottomGroup_, std::nullopt, g_.h + 500);
}

void StandardScreen::leaveTo(const std::string& scene) {
  slideOut();
  scene_.after(leaveDelayMs, [this, scene] { scene_.engine().scenes().open(scene); });
}

void StandardScreen::installCloseScene() {
  g_.closeScene.install(scene_.tie(), [this] { slideOut(); });
}

}  // namespace dolve
