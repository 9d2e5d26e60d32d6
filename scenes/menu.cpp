#include "scenes/menu.h"

#include <optional>

#include "app/day_board.h"
#include "app/modes.h"
#include "app/services.h"
#include "app/widgets.h"
#include "board/saved_round.h"
#include "engine/engine.h"

namespace dolve {

namespace {

enum class Icon { GoogleGames, Leaderboards, Achievements, Settings };

/// An icon of the row and its centre, from the middle of the screen.
struct IconPlace {
  Icon icon;
  float dx;
};

/// The icon row of each platform, left to right, 90 units between centres.
std::vector<IconPlace> iconRow(engine::Platform platform) {
  switch (platform) {
    case engine::Platform::Android:
      return {{Icon::GoogleGames, -135}, {Icon::Leaderboards, -45}, {Icon::Achievements, 45}, {Icon::Settings, 135}};
    case engine::Platform::iOS:
      return {{Icon::Achievements, -45}, {Icon::Settings, 45}};
    case engine::Platform::Other:
      break;
  }
  return {{Icon::Leaderboards, -90}, {Icon::Achievements, 0}, {Icon::Settings, 90}};
}

const char* iconImage(Icon icon) {
  switch (icon) {
    case Icon::Leaderboards:
      return "button_leaderboard_normal.png";
    case Icon::Achievements:
      return "button_trophy_normal.png";
    case Icon::Settings:
      return "button_settings_normal.png";
    case Icon::GoogleGames:
      break;
  }
  return "button_google_games.png";
}

// The Google Play Games sheet: frame 1 signed in, frame 2 signed out.
constexpr int signedInFrame = 1, signedOutFrame = 2;

}  // namespace

Menu::Menu(engine::Engine& engine, Globals& globals) : Scene(engine), g_(globals) {}

// Where the mode buttons rest: up to the icon row their usual places hold (the first at the
// middle, 100 apart); more modes move up into the room between the logo and the icon row,
// then close up, then shrink, so that every one stands whole on the screen.
Menu::ButtonColumn Menu::buttonColumn(std::size_t count, float h, float logoBottom, float iconTop, float buttonH) {
  constexpr float usualStep = 100, margin = 16, closest = 10;
  float gaps = count > 1 ? static_cast<float>(count - 1) : 0;
  const ButtonColumn usual{h / 2 - 20, usualStep, 1};
  float top = logoBottom + margin, bottom = iconTop - margin, room = bottom - top;
  if (usual.firstY + gaps * usualStep + buttonH / 2 <= bottom) return usual;
  if (gaps * usualStep + buttonH <= room)
    return {top + (room - gaps * usualStep - buttonH) / 2 + buttonH / 2, usualStep, 1};
  if (gaps * (buttonH + closest) + buttonH <= room) return {top + buttonH / 2, (room - buttonH) / gaps, 1};
  float scale = room / (gaps * (buttonH + closest) + buttonH);
  return {top + buttonH * scale / 2, (buttonH + closest) * scale, scale};
}

void Menu::create() {
  engine::Group& view = this->view();
  logo_ = &view.addImage("logo.png", 450, 140);
  logo_->setPosition(g_.w / 2, -400);
  buttonGroup_ = &view.addGroup();
  buttonGroup_->y = g_.h + 100;
  measure();
  iconGroup_ = &view.addGroup();
  iconGroup_->y = g_.h + 500;
  buildButtons();
  buildIcons();
  for (std::size_t i = 0; i < g_.modes.size(); ++i) buildIntro(i);

  // Escape, the desktop's back gesture, is the MENU of the panel on screen; at rest the menu
  // has nowhere to go back to.
  onKey([this](const engine::KeyEvent& e) {
    if (!engine::isBack(e) || introShown_ < 0 || leaving()) return false;
    g_.play(engine(), g_.clickSound);
    hideIntro();
    return true;
  });

  g_.googleGamesIcon.install(tie(), [this] {
    if (googleGames_) googleGames_->setFrame(signedInFrame);
  });
  onResize([this](engine::Size before) { layOut(before); });
}

void Menu::measure() {
  // A phone narrower than the logo (432 units across on most) gets it smaller, clear of the
  // screen's sides, instead of cut at both.
  constexpr float logoWidth = 450, logoMargin = 20;
  logo_->setScale(g_.w - 2 * logoMargin < logoWidth ? (g_.w - 2 * logoMargin) / logoWidth : 1);
  // The icon row rests with its centre 65 above the bottom; its icons are 74 high.
  logoRestY_ = g_.h / 2 - 270;
  // With a server the day's board's button stands below the modes'.
  std::size_t rows = g_.modes.size() + (engine().services().shared() ? std::size_t{1} : std::size_t{0});
  column_ = buttonColumn(rows, g_.h, logoRestY_ + 70 * logo_->yScale, g_.h - 65 - 37, g_.theme.buttonH);
}

void Menu::layOut(engine::Size before) {
  const float restWas = logoRestY_;
  const ButtonColumn columnWas = column_;
  measure();
  engine::Tweens& tweens = engine().tweens();
  using engine::through;
  const float bw = before.width, bh = before.height, w = g_.w, h = g_.h;
  // Each layer's places (before the slide-in, at rest, aside for a panel, after the slide-out)
  // from the old size to the new.
  auto aside = through({{0, 0}, {-bw - 20, -w - 20}});
  tweens.remap(*logo_, through({{bw / 2, w / 2}, {bw / 2 - bw - 20, w / 2 - w - 20}}),
               through({{-400, -400}, {-200, -200}, {restWas, logoRestY_}}));
  tweens.remap(*buttonGroup_, aside,
               through({{bh + 100, h + 100}, {columnWas.firstY, column_.firstY}, {bh + 400, h + 400}}));
  tweens.remap(*iconGroup_, aside, through({{bh + 500, h + 500}, {bh - 55, h - 55}}));
  for (engine::Group* panel : intros_)
    tweens.remap(*panel, through({{bw + 20, w + 20}, {0, 0}, {bw + 10, w + 10}}),
                 through({{0, 0}, {bh + 100, h + 100}}));
  std::size_t i = 0;
  for (auto& button : buttonGroup_->children()) {
    button->setPosition(w / 2, column_.step * static_cast<float>(i++));
    button->setScale(column_.scale);
  }
  for (auto& icon : iconGroup_->children()) icon->x += (w - bw) / 2;
}

void Menu::findKeptRound() {
  if (!g_.records.round) return;
  // The records' reader has checked the stamp; what is under it is checked here.
  nlohmann::json kept = (*g_.records.round)["round"];
  std::optional<SavedRound> round = savedRoundFromJson(kept, g_.cols, g_.rows);
  const ModeRules* rules = round ? modeNamed(g_.modes, round->mode) : nullptr;
  if (!round || !rules || !couldHaveKept(*round, *rules, g_.cols, g_.rows)) {
    g_.setAsideRound("it does not hold a round that can be played on");
    return;
  }
  kept_ = std::move(kept);
  keptMode_ = round->mode;
}

void Menu::buildButtons() {
  findKeptRound();
  for (std::size_t i = 0; i < g_.modes.size(); ++i) {
    const ModeMenu& intro = g_.modes[i].menu;
    // The mode of the kept round offers to carry it on.
    bool resumes = kept_ && keptMode_ == g_.modes[i].mode;
    engine::Button& b =
        standardButton(engine(), g_, *buttonGroup_, resumes ? "CONTINUE" : intro.label, intro.normalImage,
                       intro.pressedImage, leaving_.pressThenRelease(g_, [this, i, resumes] {
                         if (resumes) return continueRound(i);
                         chooseMode(i);
                       }));
    b.setPosition(g_.w / 2, column_.step * static_cast<float>(i));
    b.setScale(column_.scale);
  }
  if (engine().services().shared()) buildDayButton(column_.step * static_cast<float>(g_.modes.size()));
}

void Menu::buildDayButton(float y) {
  dayButton_ =
      &standardButton(engine(), g_, *buttonGroup_, dayButtonLabel(engine().services().dayBoard()), "button_normal.png",
                      "button_over.png", leaving_.pressThenRelease(g_, [this] { playDay(); }));
  dayButton_->setPosition(g_.w / 2, y);
  dayButton_->setScale(column_.scale);
  // The board comes with the server's answer, and its place once a round of it is sent.
  engine().services().refreshDay();
  engine().services().onChange(tie(),
                               [this] { dayButton_->label().setText(dayButtonLabel(engine().services().dayBoard())); });
}

void Menu::playDay() {
  const engine::DayBoard* day = engine().services().dayBoard();
  const ModeRules* moves = modeNamed(g_.modes, "moves");
  if (!day || !moves || introShown_ >= 0) return;
  g_.nextDayRound = *day;
  leaving_.leaveTo(moves->scene);
}

void Menu::buildIcons() {
  for (const IconPlace& place : iconRow(engine().platform())) {
    engine::DisplayObject* icon = nullptr;
    if (place.icon == Icon::GoogleGames) {
      googleGames_ = &iconGroup_->addSprite(iconImage(place.icon), 74, 74, 2);
      googleGames_->setFrame(g_.services->isGameNetwork() ? signedInFrame : signedOutFrame);
      icon = googleGames_;
    } else {
      icon = &iconGroup_->addImage(iconImage(place.icon), 74, 74);
    }
    icon->setPosition(g_.w / 2 + place.dx, -10);
    // Grey from the touch's beginning; white again, and acting, when a touch ends on it. A
    // touch that leaves the icon before it ends leaves it grey and does nothing; one that the
    // platform takes away whitens it and does nothing.
    icon->focusable = true;
    auto look = [icon](bool pressed) {
      float grey = pressed ? 0.7f : 1.0f;
      icon->setTint(grey, grey, grey);
    };
    icon->onTouch = leaving_.pressThenRelease(g_, look, [this, which = place.icon] {
      switch (which) {
        case Icon::Leaderboards:
          g_.services->showLeaderboards(std::nullopt);
          break;
        case Icon::Achievements:
          g_.services->showAchievements();
          break;
        case Icon::Settings:
          leaving_.leaveTo("settings");
          break;
        case Icon::GoogleGames:
          googleGamesPressed();
          break;
      }
    });
  }
}

void Menu::buildIntro(std::size_t mode) {
  const ModeMenu& intro = g_.modes[mode].menu;
  engine::Group& panel = view().addGroup();
  panel.x = g_.w + 20;
  intros_.push_back(&panel);

  // Its pictures and texts stand from the middle of the screen, its buttons from the bottom.
  auto middle = [this] { return std::pair{g_.w / 2, g_.h / 2}; };
  auto bottom = [this] { return std::pair{g_.w / 2, g_.h}; };
  engine::Image& icon = panel.addImage(intro.icon, 256, 256);
  icon.setPosition(g_.w / 2, g_.h / 2 - 300);
  anchor(icon, middle);
  engine::Text& title = panel.addText(
      intro.label, {g_.theme.subtitleFontFace, g_.theme.subtitleFontSize, 0, engine::TextStyle::Align::Center});
  title.setPosition(g_.w / 2, g_.h / 2 - 100);
  anchor(title, middle);
  engine::Text& text = panel.addText(
      intro.text, {g_.theme.copyFontFace, g_.theme.copyFontSize, g_.theme.copyW, engine::TextStyle::Align::Center},
      g_.theme.copyFontColor);
  placeTop(text, g_.w / 2, title.y + 55);
  anchor(text, middle);
  engine().rewrap(
      text, [this] { return g_.theme.copyW; }, engine::Engine::Keep::Top);

  engine::Button& play =
      standardButton(engine(), g_, panel, "PLAY", intro.normalImage, intro.pressedImage,
                     leaving_.pressThenRelease(g_, [this, mode] { leaving_.leaveTo(g_.modes[mode].scene); }));
  play.setPosition(g_.w / 2, g_.h - 200);
  anchor(play, bottom);
  engine::Button& menu = standardButton(engine(), g_, panel, "MENU", "button_normal.png", "button_over.png",
                                        leaving_.pressThenRelease(g_, [this] { hideIntro(); }));
  menu.setPosition(g_.w / 2, g_.h - 100);
  anchor(menu, bottom);
}

void Menu::didShow() {
  after(1, [this] {
    slideTo(engine(), *logo_, std::nullopt, logoRestY_);
    slideTo(engine(), *buttonGroup_, std::nullopt, column_.firstY);
    slideTo(engine(), *iconGroup_, std::nullopt, g_.h - 55);
  });
}

void Menu::continueRound(std::size_t mode) {
  g_.resumeRound = kept_;
  leaving_.leaveTo(g_.modes[mode].scene);
}

void Menu::chooseMode(std::size_t mode) {
  // One introduction at a time: a second choice while a panel opens (its button still under
  // the finger as it slides away) is ignored.
  if (introShown_ >= 0) return;
  const ModeRules& rules = g_.modes[mode];
  if (g_.records.played[rules.records.played])
    leaving_.leaveTo(rules.scene);
  else
    showIntro(mode);
}

void Menu::showIntro(std::size_t mode) {
  introShown_ = static_cast<int>(mode);
  slideTo(engine(), *logo_, g_.w / 2 - g_.w - 20, std::nullopt);
  slideTo(engine(), *buttonGroup_, -g_.w - 20, std::nullopt);
  slideTo(engine(), *iconGroup_, -g_.w - 20, std::nullopt);
  slideTo(engine(), *intros_[mode], 0.0f, std::nullopt);
}

void Menu::hideIntro() {
  if (introShown_ < 0) return;
  slideTo(engine(), *logo_, g_.w / 2, std::nullopt);
  slideTo(engine(), *buttonGroup_, 0.0f, std::nullopt);
  slideTo(engine(), *iconGroup_, 0.0f, std::nullopt);
  slideTo(engine(), *intros_[static_cast<std::size_t>(introShown_)], g_.w + 10, std::nullopt);
  introShown_ = -1;
}

void Menu::slideOut() {
  // Each layer keeps its x: a panel on screen drops out of view, the others stay off to the right.
  slideTo(engine(), *logo_, std::nullopt, -200.0f);
  slideTo(engine(), *buttonGroup_, std::nullopt, g_.h + 400);
  slideTo(engine(), *iconGroup_, std::nullopt, g_.h + 500);
  for (engine::Group* panel : intros_) slideTo(engine(), *panel, std::nullopt, g_.h + 100);
}

void Menu::googleGamesPressed() {
  if (g_.services->isGameNetwork()) {
    g_.services->signOut();
    googleGames_->setFrame(signedOutFrame);
    return;
  }
  // The icon turns to its signed-in look only when the sign-in reports success, through
  // googleGamesIcon; the answer also arrives once the menu has gone.
  requestSignIn(engine(), g_);
}

}  // namespace dolve
