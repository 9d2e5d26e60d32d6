#pragma once
/// The game screen of each mode ("dolve", "dolve-timed", "dolve-speed"): one design read from
/// the mode's row of the table of modes and placed by one layout. Layers, back to front:
/// paintBackground, paintTopGroup, topGroup (the HUD), pauseGroup, bottomGroup (power-ups and
/// pause), paintGroup (the palette), blockGroup (the board), and the floating gain labels
/// above all. The screen builds them and hands touches to the round, which drives the board.

#include <memory>

#include "app/board_cursor.h"
#include "app/globals.h"
#include "app/modes.h"
#include "board/board.h"
#include "board/hud.h"
#include "board/layout.h"
#include "board/round.h"
#include "board/saved_round.h"
#include "engine/scene.h"
#include "scenes/power_up_bar.h"

namespace dolve {

class GameScreen : public engine::Scene {
 public:
  GameScreen(engine::Engine& engine, Globals& globals, const ModeRules& rules);

  void create() override;
  void willShow() override;
  void didShow() override;
  void willHide() override;

  Board& board() { return *board_; }
  Round& round() { return *round_; }
  Hud& hud() { return *hud_; }
  PowerUpBar& bar() { return *bar_; }
  BoardCursor& cursor() { return *cursor_; }
  const GameLayout& layout() const { return layout_; }
  /// True while the pause menu is up.
  bool paused() const { return board_->paused(); }

  engine::Group& topGroup() const { return *topGroup_; }
  engine::Group& bottomGroup() const { return *bottomGroup_; }
  engine::Group& pauseGroup() const { return *pauseGroup_; }
  engine::Group& paintGroup() const { return *paintGroup_; }
  engine::Group& paintTopGroup() const { return *paintTopGroup_; }
  engine::Rect& paintBackground() const { return *paintBackground_; }

 private:
  void buildHud();
  void buildPauseMenu();
  /// Lays the screen out again for the visible size now, from the layout it had: every layer
  /// where its state puts it, a slide under way ending where it should.
  void layOut();

  void pauseListener(const engine::TouchEvent& e);
  void restart();
  void quit();
  void pause();
  void resume();
  /// What a release of the pause button does: pauses a running round, resumes a paused one.
  void togglePause();
  /// The screen's keys: the board's cursor, then pausing.
  bool gameKey(const engine::KeyEvent& e);
  /// Escape, Space and P do what the pause button does.
  bool pauseKey(const engine::KeyEvent& e);
  /// The player left the window: a running round pauses; any other state is left as it is.
  void pauseOnLeave();
  /// Keeps the round in the data folder as it stands, if it can be resumed from here.
  void keepRound();

  Globals& g_;
  const ModeRules& rules_;
  GameLayout layout_;
  std::unique_ptr<Board> board_;
  std::unique_ptr<Hud> hud_;
  std::unique_ptr<PowerUpBar> bar_;
  std::unique_ptr<Round> round_;
  std::unique_ptr<BoardCursor> cursor_;
  std::optional<SavedRound> resume_;  // the kept round this screen carries on
  std::unique_ptr<RoundRecorder> recorder_;

  engine::Rect* paintBackground_ = nullptr;
  engine::Group* paintTopGroup_ = nullptr;
  engine::Group* topGroup_ = nullptr;
  engine::Group* pauseGroup_ = nullptr;
  engine::Group* bottomGroup_ = nullptr;
  engine::Group* paintGroup_ = nullptr;
  engine::Group* labelGroup_ = nullptr;
  engine::Image* pauseButton_ = nullptr;
  std::vector<engine::DisplayObject*> pauseMenuButtons_;  ///< RESUME, RESTART, QUIT
};

}  // namespace dolve
