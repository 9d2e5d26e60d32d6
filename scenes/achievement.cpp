#include "scenes/achievement.h"

#include <string_view>

#include "engine/engine.h"

namespace dolve {

namespace {

/// Where a screen's content stands. Every screen has the shape of "achievement-combo5" but
/// for the rows of layoutExceptions.
struct Layout {
  float wrapNarrowing = 0;  ///< the description wraps at copyW minus this
  /// iOS: the share icons stand below the name alone, not below the description.
  bool iconsBelowName = false;
  /// The content layer stays at 0 and the picture and name stand from the middle of the
  /// screen, whatever the platform.
  bool centred = false;
  float closeDrop = 0;  ///< CLOSE this much lower than on the other screens
};

struct LayoutException {
  std::string_view scene;
  Layout layout;
};

const LayoutException layoutExceptions[] = {
    {"achievement-firstgame", {.wrapNarrowing = 60, .iconsBelowName = true}},
    {"achievement-share", {.wrapNarrowing = 50, .centred = true, .closeDrop = 10}},
};

const Layout& layoutOf(std::string_view scene) {
  static const Layout standard;
  for (const LayoutException& e : layoutExceptions)
    if (e.scene == scene) return e.layout;
  return standard;
}

}  // namespace

AchievementScreen::AchievementScreen(engine::Engine& engine, Globals& g, const Achievement& achievement)
    : StandardScene(engine, g, "NEW ACHIEVEMENT"), achievement_(achievement) {}

void AchievementScreen::build() {
  const Achievement& a = achievement_;
  const Layout& layout = layoutOf(a.scene);
  const engine::Platform platform = engine().platform();
  engine::Group& center = screen().centerGroup();

  addButton("CLOSE", "button_normal.png", "button_over.png", layout.closeDrop,
            [this] { leave([this] { g_.nextAchievement(); }); });

  float pictureY = g_.theme.achievementImageOffset, nameY = g_.theme.achievementPos.y;
  if (layout.centred) pictureY = g_.h / 2 - 200, nameY = g_.h / 2 - 15;

  engine::Image& picture = center.addImage(std::string(a.picture), 256, 256);
  picture.setPosition(g_.w / 2, pictureY);
  engine::Text& name = center.addText(std::string(a.name), {g_.theme.subtitleFontFace, g_.theme.subtitleFontSize},
                                      g_.theme.achievementTitleColor);
  name.setPosition(g_.theme.achievementPos.x, nameY);

  engine::TextStyle copy{g_.theme.copyFontFace, g_.theme.copyFontSize, g_.theme.copyW - layout.wrapNarrowing};
  engine::Text& description = center.addText(std::string(a.description), copy, g_.theme.copyFontColor);
  float descriptionHeight = description.size().height;
  description.setPosition(g_.w / 2, nameY + g_.theme.achievementTextOffset + descriptionHeight / 2);
  engine::Text* bonus = nullptr;
  if (!a.bonusLine.empty()) {
    bonus = &center.addText(std::string(a.bonusLine), {g_.theme.copyFontFace, g_.theme.copyFontSize});
    bonus->setPosition(g_.w / 2,
                       nameY + g_.theme.achievementTextOffset + descriptionHeight + g_.theme.achievementBonusOffset);
  }
  // The description wraps at the copy width of the screen as it is, its top kept; the bonus
  // line keeps below it.
  onResize([this, &description, bonus, narrowing = layout.wrapNarrowing](engine::Size) {
    float was = description.size().height;
    description.setWrapWidth(g_.theme.copyW - narrowing);
    float grown = description.size().height - was;
    description.y += grown / 2;
    if (bonus) bonus->y += grown;
  });

  // A screen without a share text (the share achievement's own) has no share controls.
  if (!a.shareText.empty()) {
    std::string text(a.shareText);
    if (platform == engine::Platform::Android)
      addShareButton("button_hot_normal.png", "button_hot_over.png", -100, text);
    if (platform == engine::Platform::iOS) {
      float below = layout.iconsBelowName ? 5 : descriptionHeight;
      addShareIcons(nameY + below + g_.theme.achievementSocialOffset, text);
    }
  }

  if (layout.centred) {
    center.y = 0;
    return;
  }
  switch (platform) {
    case engine::Platform::Android:
      center.y = g_.h / 2 - g_.theme.achievementAndroidOffset;
      break;
    case engine::Platform::iOS:
      center.y = g_.h / 2 - g_.theme.achievementAppleOffset;
      break;
    case engine::Platform::Other:
      center.y = g_.h / 2 - g_.theme.achievementDefaultOffset;
      break;
  }
}

}  // namespace dolve
