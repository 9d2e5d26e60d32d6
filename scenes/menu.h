#pragma once
/// The main menu ("menu"): the logo, one button per mode, the icon row (settings, leaderboards,
/// achievements and, on Android, the Google Play Games sign-in) and, out to the right, one
/// introduction panel per mode, shown instead of the game the first time a mode is chosen. With
/// the game's server a button below the modes plays the day's board.
/// Layers, back to front: logo, mode buttons, icon row, then the three panels in menu order.

#include <string>
#include <vector>

#include "app/globals.h"
#include "app/widgets.h"
#include "engine/scene.h"

namespace dolve {

class Menu : public engine::Scene {
 public:
  Menu(engine::Engine& engine, Globals& globals);

  void create() override;
  void didShow() override;

  /// The logo layer (the picture itself), the mode buttons, the icon row.
  engine::DisplayObject& logo() const { return *logo_; }
  engine::Group& buttonGroup() const { return *buttonGroup_; }
  engine::Group& iconGroup() const { return *iconGroup_; }
  /// The introduction panel of the mode at this position of the menu (0 moves, 1 timed, 2 speed).
  engine::Group& introGroup(std::size_t mode) const { return *intros_.at(mode); }
  /// The Google Play Games icon; null where the platform has none.
  engine::Sprite* googleGamesIcon() const { return googleGames_; }
  /// True from the moment the menu starts to leave; its controls no longer act.
  bool leaving() const { return leaving_.leaving(); }
  /// The panel on screen, or -1 while the menu itself is.
  int introShown() const { return introShown_; }

 private:
  void buildButtons();
  /// The day's board's button, below the modes' (with a server only).
  void buildDayButton(float y);
  /// Starts a moves round on the day's board; nothing while there is none.
  void playDay();
  void buildIcons();
  void buildIntro(std::size_t mode);
  /// The logo's size and rest, and the mode buttons' column, for the size now.
  void measure();
  /// Lays the menu out again after a resize from before: every layer where its state puts it.
  void layOut(engine::Size before);

  /// Reads the kept round, if any; one that cannot be played on is set aside.
  void findKeptRound();
  /// CONTINUE: the kept round's game screen opens with it.
  void continueRound(std::size_t mode);
  void chooseMode(std::size_t mode);
  void showIntro(std::size_t mode);
  void hideIntro();
  void slideOut();
  void googleGamesPressed();

  /// Where the mode buttons rest: the first one's centre, the step from one to the next and
  /// their scale.
  struct ButtonColumn {
    float firstY, step, scale;
  };

  static ButtonColumn buttonColumn(std::size_t count, float h, float logoBottom, float iconTop, float buttonH);

  Globals& g_;
  float logoRestY_ = 0;
  ButtonColumn column_{0, 0, 1};
  engine::Image* logo_ = nullptr;
  engine::Group* buttonGroup_ = nullptr;
  engine::Group* iconGroup_ = nullptr;
  std::vector<engine::Group*> intros_;
  engine::Sprite* googleGames_ = nullptr;
  engine::Button* dayButton_ = nullptr;
  Leaving leaving_{*this, [this] { slideOut(); }};
  int introShown_ = -1;
  std::optional<nlohmann::json> kept_;  // the kept round, offered by its mode's button
  std::string keptMode_;
};

}  // namespace dolve
