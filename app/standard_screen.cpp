/*
 * Stacks three layers out of view in a scene, brings them in together, keeps them placed when the
 * visible size changes, and sends them out again. The scene's create() makes the layers before it
 * calls build(), because the button and icon helpers put their controls into them. Those controls
 * ask leaving_ before they act, and leaving_ calls the layers' slideOut(), so a press, the back
 * key and the closeScene slot share one exit.
 */
#include "app/standard_screen.h"

#include <nlohmann/json.hpp>

#include "app/widgets.h"
#include "engine/engine.h"

namespace dolve {

StandardScreen::StandardScreen(engine::Scene& scene, Globals& g, const std::string& title) : scene_(scene), g_(g) {
  engine::Group& view = scene.view();
  titleGroup_ = &view.addGroup();
  centerGroup_ = &view.addGroup();
  bottomGroup_ = &view.addGroup();

  bar_ = &titleGroup_->addRect(g.w, g.theme.titleBarHeight, g.theme.titleBarColor);
  bar_->setPosition(g.w / 2, g.theme.titleBarHeight / 2);
  engine::Text& text =
      titleGroup_->addText(title, {g.theme.titleFontFace, g.theme.titleFontSize, 0, engine::TextStyle::Align::Center},
                           g.theme.titleFontColor);
  text.setPosition(g.theme.titlePos.x, g.theme.titlePos.y);

  // layOut() maps these same waiting places by their exact offsets (100 past the right edge, 500
  // below the bottom), so a change here has to be made there and in slideOut() too.
  titleGroup_->y = g.theme.titleOffscreen;
  centerGroup_->x = g.w + 100;
  bottomGroup_->y = g.h + 500;
  scene.onResize([this](engine::Size before) { layOut(before); });
}

void StandardScreen::layOut(engine::Size before) {
  engine::Tweens& tweens = scene_.engine().tweens();
  // Half the growth, because the content is centred: from 640 to 740 wide dx is 50, and a child at
  // 320 goes to 370, the new middle. g_ already holds the new size; before is the old one.
  float dx = (g_.w - before.width) / 2, dy = (g_.h - before.height) / 2;
  auto same = [](float v) { return v; };
  auto across = [dx](float v) { return v + dx; };
  for (engine::Group* layer : {titleGroup_, centerGroup_, bottomGroup_})
    for (auto& child : layer->children()) tweens.remap(*child, across, same);
  // Moving the bar's centre does not widen it, so it would stop short of the edges of a wider
  // screen.
  bar_->width = g_.w;
  // The layers' own places: in view, and out of view on either side or below.
  using engine::through;
  // Pairs of old and new places. From 640 to 740 wide, waiting on the right goes from 740 to 840,
  // in view stays at 0, and gone to the left goes from -740 to -840.
  tweens.remap(*centerGroup_, through({{before.width + 100, g_.w + 100}, {0, 0}, {-before.width - 100, -g_.w - 100}}),
               [dy](float v) { return v + dy; });
  // The buttons keep their heights within the layer; the layer itself follows the bottom edge.
  // From 960 to 1136 high, its place in view goes from 860 to 1036.
  tweens.remap(*bottomGroup_, same, through({{before.height + 500, g_.h + 500}, {before.height - 100, g_.h - 100}}));
}

// Each layer moves along one axis and nullopt leaves the other alone. The height is read when the
// timer fires, not when it is set.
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
  slideTo(e, *titleGroup_, std::nullopt, g_.theme.titleOffscreen);
  slideTo(e, *centerGroup_, -g_.w - 100, std::nullopt);
  slideTo(e, *bottomGroup_, std::nullopt, g_.h + 500);
}

void ShareText::describe(nlohmann::json& fields) const { fields["shareText"] = shareText; }

// A touch without a target and a target without a ShareText both give an empty string, so callers
// cannot tell either from a control whose text is empty.
std::string shareTextOf(const engine::TouchEvent& e) {
  if (!e.target) return {};
  const ShareText* data = e.target->data<ShareText>();
  return data ? data->shareText : std::string();
}

StandardScene::StandardScene(engine::Engine& engine, Globals& g, std::string title, CloseScene closeScene)
    : Scene(engine), g_(g), title_(std::move(title)), closeScene_(closeScene) {}

// screen_ has to exist before build() runs. The slot goes through leaving_ and not straight to the
// layers, so the controls stop acting as the slide begins; it opens no scene.
void StandardScene::create() {
  screen_ = std::make_unique<StandardScreen>(*this, g_, title_);
  build();
  // The slot empties itself with this scene's tie once the scene is gone.
  if (closeScene_ == CloseScene::Install) g_.closeScene.install(tie(), [this] { leaving_.slideOut(); });
}

void StandardScene::didShow() { screen_->slideIn(); }

engine::Button& StandardScene::addButton(const std::string& label, const std::string& normalImage,
                                         const std::string& pressedImage, float y, std::function<void()> onRelease) {
  engine::Button& b = standardButton(engine(), g_, screen_->bottomGroup(), label, normalImage, pressedImage,
                                     leaving_.pressThenRelease(g_, std::move(onRelease)));
  // y counts from the layer's origin, which rests at h - 100: on a screen 960 high, y = -100 puts
  // the button's centre at 760.
  b.setPosition(g_.w / 2, y);
  return b;
}

engine::Button& StandardScene::addMenuButton() {
  // The key and the button both end in leaveTo("menu"); whichever comes first makes the other do
  // nothing.
  leaving_.backKeyLeavesTo(g_, "menu");
  return addButton("MENU", "button_normal.png", "button_over.png", 0, [this] { leaveTo("menu"); });
}

engine::Button& StandardScene::addShareControl(engine::Group& parent, engine::ButtonDef def,
                                               void (Sharing::*listener)(const engine::TouchEvent&),
                                               const std::string& text) {
  // The listener gets every event the button reports, with no click played and no phase filtered
  // out here. g_.sharing is looked up at each touch, so it must be set by then.
  def.onEvent = [this, listener](const engine::TouchEvent& e) {
    if (!leaving()) (g_.sharing.get()->*listener)(e);
  };
  engine::Button& b = engine::Button::add(parent, engine(), std::move(def));
  b.setData(std::make_unique<ShareText>(text));
  return b;
}

engine::Button& StandardScene::addShareButton(const std::string& normalImage, const std::string& pressedImage, float y,
                                              const std::string& text) {
  engine::ButtonDef def;
  def.normalImage = normalImage;
  def.pressedImage = pressedImage;
  def.width = g_.theme.buttonW;
  def.height = g_.theme.buttonH;
  def.label = "SHARE";
  def.labelStyle = {g_.theme.buttonFontFace, g_.theme.buttonFontSize, 0, engine::TextStyle::Align::Center};
  def.labelColor = g_.theme.buttonFontColor;
  def.labelPressedColor = g_.theme.buttonOverColor;
  // def.onEvent is still empty at this point; addShareControl() fills it in and attaches the text.
  engine::Button& b = addShareControl(screen_->bottomGroup(), std::move(def), &Sharing::shareListener, text);
  b.setPosition(g_.w / 2, y);
  return b;
}

void StandardScene::addShareIcons(float y, const std::string& text) {
  struct Icon {
    const char* normal;
    const char* pressed;
    float dx;
    void (Sharing::*listener)(const engine::TouchEvent&);
  };
  // Each row ties a picture pair to its side and its listener. At 640 wide the centres are 260 and
  // 380, which leaves 36 units between icons 84 wide.
  const Icon icons[] = {
      {"share_twitter.png", "share_twitter_over.png", -60, &Sharing::twitterListener},
      {"share_facebook.png", "share_facebook_over.png", 60, &Sharing::facebookListener},
  };
  for (const Icon& icon : icons) {
    engine::ButtonDef def;
    def.normalImage = icon.normal;
    def.pressedImage = icon.pressed;
    def.width = g_.theme.shareW;
    def.height = g_.theme.shareH;
    def.labelStyle = {g_.theme.buttonFontFace, g_.theme.buttonFontSize, 0, engine::TextStyle::Align::Center};
    engine::Button& b = addShareControl(screen_->centerGroup(), std::move(def), icon.listener, text);
    b.setPosition(g_.w / 2 + icon.dx, y);
  }
}

}  // namespace dolve
