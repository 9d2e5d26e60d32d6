#pragma once
/// The standard screen of the results, achievement and settings screens: a title bar that
/// slides down, a content layer that slides in from the right and leaves to the left, and a
/// button layer that rises from below (buttons at 0, -100, -200 ... from its origin).
///
/// StandardScreen builds the three layers and slides them; StandardScene is the scene that
/// every such screen derives from: it builds the layers, slides them in when it has appeared,
/// leaves once and fills the closeScene slot; like every scene it is destroyed once hidden, so
/// every visit builds it afresh.

#include <functional>
#include <memory>
#include <string>

#include "app/globals.h"
#include "app/widgets.h"
#include "engine/button.h"
#include "engine/scene.h"

namespace dolve {

class StandardScreen {
 public:
  /// Builds the three layers out of view inside the scene, the title bar with its title on top.
  /// The screen lays out again on a resize: what it holds is centred across (x from w / 2), the
  /// content layer stands from the middle (h / 2) and the bottom layer from the bottom (h).
  StandardScreen(engine::Scene& scene, Globals& g, const std::string& title);

  engine::Group& titleGroup() const { return *titleGroup_; }
  engine::Group& centerGroup() const { return *centerGroup_; }
  engine::Group& bottomGroup() const { return *bottomGroup_; }

  /// Call when the scene has appeared: 1 ms later the layers slide to their places (500 ms).
  void slideIn();
  /// Slides the layers out of view (500 ms); opens nothing.
  void slideOut();

 private:
  void layOut(engine::Size before);

  engine::Scene& scene_;
  Globals& g_;
  engine::Group* titleGroup_;
  engine::Group* centerGroup_;
  engine::Group* bottomGroup_;
  engine::Rect* bar_;
};

/// The text a share control posts, carried by the control (its shareText); the share listeners
/// of globals read it from the touched control.
class ShareText : public engine::UserData {
 public:
  explicit ShareText(std::string text) : shareText(std::move(text)) {}
  void describe(nlohmann::json& fields) const override;
  std::string shareText;
};

/// The share text of the control a touch is on; empty when it carries none.
std::string shareTextOf(const engine::TouchEvent& e);

/// Whether a screen puts its slide-out in globals' closeScene slot (the results and
/// achievement screens do, so that a completed share can slide them away).
enum class CloseScene { Install, Leave };

class StandardScene : public engine::Scene {
 public:
  StandardScene(engine::Engine& engine, Globals& g, std::string title, CloseScene closeScene = CloseScene::Install);

  /// Builds the layers and the title bar, then the screen's own content (build()), then
  /// fills closeScene.
  void create() final;
  /// Starts the slide-in, 1 ms later.
  void didShow() final;

  StandardScreen& screen() const { return *screen_; }
  /// True from the moment the screen starts to leave (a button or closeScene); its controls
  /// no longer act.
  bool leaving() const { return leaving_.leaving(); }

 protected:
  /// The screen's own content, put into the three layers of screen().
  virtual void build() = 0;

  /// A standard button centred across the screen at height y of bottomGroup: the click when
  /// pressed, onRelease when released over it; both only while the screen is not leaving.
  engine::Button& addButton(const std::string& label, const std::string& normalImage, const std::string& pressedImage,
                            float y, std::function<void()> onRelease);
  /// The MENU button at the bottom of bottomGroup (y = 0), leaving to "menu". Escape, the
  /// desktop's back gesture, presses it too: the click and the same single leave.
  engine::Button& addMenuButton();
  /// The Android SHARE button at height y of bottomGroup, handled by shareListener.
  engine::Button& addShareButton(const std::string& normalImage, const std::string& pressedImage, float y,
                                 const std::string& text);
  /// The iOS Twitter and Facebook icons, 60 units left and right of the centre at height y of
  /// centerGroup, handled by twitterListener and facebookListener.
  void addShareIcons(float y, const std::string& text);

  /// Slides out and, 510 ms later, opens the scene. Leaves once: later calls are ignored. A
  /// scene that does not exist is reported and the screen stays, so the player is never left
  /// on an empty screen.
  void leaveTo(const std::string& scene) { leaving_.leaveTo(scene); }
  /// Slides out and runs then 510 ms later; leaves once.
  void leave(std::function<void()> then) { leaving_.leave(std::move(then)); }

  Globals& g_;

 private:
  engine::Button& addShareControl(engine::Group& parent, engine::ButtonDef def,
                                  void (Sharing::*listener)(const engine::TouchEvent&), const std::string& text);

  std::string title_;
  CloseScene closeScene_;
  std::unique_ptr<StandardScreen> screen_;
  Leaving leaving_{*this, [this] { screen_->slideOut(); }};
};

}  // namespace dolve
