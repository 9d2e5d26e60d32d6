#include "scenes/dolve.h"

#include <utility>

#include "app/records_file.h"
#include "app/widgets.h"
#include "engine/engine.h"
#include "scenes/endgame.h"

namespace dolve {

GameScreen::GameScreen(engine::Engine& engine, Globals& globals, const ModeRules& rules)
    : Scene(engine),
      g_(globals),
      rules_(rules),
      layout_(GameLayout::of(globals.w, globals.h, globals.spacing, globals.cols, globals.rows)) {}

void GameScreen::create() {
  // A kept round that CONTINUE opens: this screen carries it on instead of a new one.
  if (g_.resumeRound) {
    resume_ = savedRoundFromJson(*g_.resumeRound, g_.cols, g_.rows);
    g_.resumeRound.reset();
    if (resume_ && resume_->mode != rules_.mode) resume_.reset();
  }
  // 1. The first round ever of this mode is remembered, even if it is then quit.
  if (bool& played = g_.records.played[rules_.records.played]; !played) {
    played = true;
    g_.saveRecords();
  }
  // 2. Analytics: a resumed round is no new game.
  if (!resume_) {
    g_.analyticsEvent(rules_.startEvent);
    g_.analyticsEvent("Game Start");
  }
  // 3. The shared results of the round.
  g_.gameMode = rules_.mode;
  g_.roundEvaluated = false;
  g_.totalScore = rules_.startScore;
  g_.bestCombo = 0;

  // 7. The layers, back to front.
  engine::Group& view = this->view();
  paintBackground_ = &view.addRect(g_.w, g_.h, {0, 0, 0, 1});
  paintBackground_->alpha = 0.01f;
  paintBackground_->setPosition(layout_.paintBackground.x, layout_.paintBackground.y);
  paintBackground_->visible = false;
  paintTopGroup_ = &view.addGroup();
  paintTopGroup_->y = layout_.hintAtCreate;
  topGroup_ = &view.addGroup();
  topGroup_->y = layout_.topAtCreate;
  pauseGroup_ = &view.addGroup();
  pauseGroup_->x = layout_.pauseMenuOut;
  bottomGroup_ = &view.addGroup();
  bottomGroup_->y = layout_.barAtCreate;
  paintGroup_ = &view.addGroup();
  paintGroup_->y = layout_.paletteOut;
  // 4, 5 and 6. The board and its place. A new round ranks when it starts from a ticket of the
  // server, which seeds its board; without one the clock does. A resumed round keeps the
  // ticket its record holds, and its board is the kept one.
  std::optional<engine::Ticket> ticket;
  // The day's board's rounds start from its ticket, which every account shares.
  g_.dayRound = std::exchange(g_.nextDayRound, std::nullopt);
  if (resume_) g_.dayRound.reset();
  if (!resume_) {
    ticket = std::exchange(g_.replayTicket, std::nullopt);
    if (!ticket && g_.dayRound) ticket = g_.dayRound->ticket;
    if (!ticket && g_.services) ticket = g_.services->takeTicket();
  }
  std::int64_t seed = ticket ? ticket->seed : clockSeed(engine().now());
  // A resumed round is the same round, under the same id.
  g_.roundId = resume_ && !resume_->id.empty() ? resume_->id : newRoundId();
  board_ = std::make_unique<Board>(*this, g_, rules_, view, layout_.board, seed);
  // The round's record begins with the board's seed and hears every input from here on; a
  // resumed round carries on the record it was kept with, so it replays across the runs.
  if (!resume_)
    recorder_ = std::make_unique<RoundRecorder>(engine(), g_, rules_, tie(), ticket ? ticket->id : std::string(), seed);
  else if (std::optional<RoundRecord> kept = keptRecord(*resume_, rules_))
    recorder_ = std::make_unique<RoundRecorder>(engine(), g_, std::move(*kept), tie());
  else
    g_.roundRecord.clear();  // kept by a build before records went on: it stays unranked
  g_.blockGroupStartX = board_->blockGroup().x;
  labelGroup_ = &view.addGroup();

  // 8 to 12. The pause button, the HUD, the power-ups (out of stock looks unavailable), the
  // pause menu; then the round that plays on them.
  pauseButton_ = &bottomGroup_->addImage("button_pause_normal.png", 74, 74);
  pauseButton_->x = layout_.pauseX;
  pauseButton_->onTouch = [this](const engine::TouchEvent& e) { pauseListener(e); };
  pauseButton_->focusable = true;
  unpressWhenTouchEnds(engine(), *pauseButton_);
  buildHud();
  bar_ = std::make_unique<PowerUpBar>(
      engine(), g_, layout_, PaintLayers{*topGroup_, *bottomGroup_, *paintGroup_, *paintTopGroup_, *paintBackground_});
  buildPauseMenu();
  round_ = std::make_unique<Round>(*this, g_, rules_, layout_, *board_, *hud_, *bar_, *labelGroup_);
  if (recorder_) round_->recordInto(*recorder_);

  paintBackground_->onTouch = [this](const engine::TouchEvent& e) { round_->paintBgListener(e); };
  bar_->extend.button->onTouch = [this](const engine::TouchEvent& e) { round_->extendListener(e); };
  bar_->paint.button->onTouch = [this](const engine::TouchEvent& e) { round_->paintListener(e); };
  for (auto& swatch : bar_->swatches) swatch->onTouch = [this](const engine::TouchEvent& e) { round_->doPaint(e); };
  bar_->extend.button->focusable = true;
  bar_->paint.button->focusable = true;
  for (auto& swatch : bar_->swatches) swatch->focusable = true;
  round_->onSettled = [this] { keepRound(); };
  round_->onPauseAtRest = [this] { pause(); };
  if (resume_) {
    round_->restore(*resume_);
    board_->setGeneratorState(resume_->generator);
  }
  cursor_ = std::make_unique<BoardCursor>(*this, board_->blockGroup(), view, g_.cols, g_.rows, g_.spacing);
  onResize([this](engine::Size) { layOut(); });
}

void GameScreen::buildHud() {
  // The level stands in totalScore in speed mode.
  bool shrink = rules_.budget == Budget::Shrink;
  std::string budget = std::to_string(shrink ? g_.totalScore : rules_.startBudget);
  std::string score = shrink ? "0 / " + std::to_string(Round::firstLevelTarget) : "0";
  hud_ = std::make_unique<Hud>(*topGroup_, g_, rules_, budget, score);
}

void GameScreen::buildPauseMenu() {
  struct Entry {
    const char* label;
    const char* normal;
    const char* over;
    void (GameScreen::*action)();  ///< on release over the button
  };
  const Entry entries[] = {
      {"RESUME", "button_hot_normal.png", "button_hot_over.png", &GameScreen::resume},
      {"RESTART", "button_normal.png", "button_over.png", &GameScreen::restart},
      {"QUIT", "button_normal.png", "button_over.png", &GameScreen::quit},
  };
  for (int i = 0; i < 3; ++i) {
    const Entry& entry = entries[i];
    engine::Button& b =
        standardButton(engine(), g_, *pauseGroup_, entry.label, entry.normal, entry.over,
                       clickThenAct(engine(), g_, [this, action = entry.action] { (this->*action)(); }));
    Point at = layout_.pauseMenuButton(i);
    b.setPosition(at.x, at.y);
    pauseMenuButtons_.push_back(&b);
  }
}

void GameScreen::layOut() {
  const GameLayout was = layout_;
  layout_ = GameLayout::of(g_.w, g_.h, g_.spacing, g_.cols, g_.rows);
  const GameLayout& now = layout_;
  engine::Tweens& tweens = engine().tweens();
  auto same = [](float v) { return v; };
  using engine::through;
  // Each layer: its places in the old layout become the same places in the new one.
  tweens.remap(board_->blockGroup(), through({{was.board.x, now.board.x}, {was.boardPausedX, now.boardPausedX}}),
               through({{was.board.y, now.board.y}}));
  g_.blockGroupStartX = now.board.x;
  board_->respace(was.spacing);
  tweens.remap(*pauseGroup_, through({{was.pauseMenuOut, now.pauseMenuOut}, {was.pauseMenuIn, now.pauseMenuIn}}), same);
  tweens.remap(*bottomGroup_, same,
               through({{was.barAtCreate, now.barAtCreate}, {was.barInPlay, now.barInPlay}, {was.barOut, now.barOut}}));
  tweens.remap(*paintGroup_, same, through({{was.paletteOut, now.paletteOut}, {was.paletteInView, now.paletteInView}}));
  tweens.remap(
      *paintTopGroup_, same,
      through({{was.hintAtCreate, now.hintAtCreate}, {was.hintInView, now.hintInView}, {was.hintOut, now.hintOut}}));
  // Gains and banners float over the board and go with it.
  float dx = now.boardCentre.x - was.boardCentre.x, dy = now.boardCentre.y - was.boardCentre.y;
  for (auto& label : labelGroup_->children())
    tweens.remap(
        *label, [dx](float v) { return v + dx; }, [dy](float v) { return v + dy; });

  paintBackground_->width = g_.w, paintBackground_->height = g_.h;
  paintBackground_->setPosition(now.paintBackground.x, now.paintBackground.y);
  pauseButton_->x = now.pauseX;
  for (std::size_t i = 0; i < pauseMenuButtons_.size(); ++i) {
    Point at = now.pauseMenuButton(static_cast<int>(i));
    pauseMenuButtons_[i]->setPosition(at.x, at.y);
  }
  hud_->resize(g_.w);
  bar_->layOut();
  cursor_->setSpacing(g_.spacing);
}

void GameScreen::willShow() {
  if (resume_) {
    // The kept board, as it stood.
    for (int col = 0; col < g_.cols; ++col)
      for (int row = 0; row < g_.rows; ++row)
        board_->placeBlock(col, row,
                           colorOfLetter(resume_->rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)]));
    return;
  }
  // The first fill: column by column, top to bottom, hidden until they pop in.
  for (int col = 0; col < g_.cols; ++col)
    for (int row = 0; row < g_.rows; ++row)
      board_->addBlock(col, row, static_cast<float>(col) * g_.spacing, static_cast<float>(row) * g_.spacing);
}

void GameScreen::didShow() {
  // A resumed round's clock goes on from the moment its screen shows, as far off the next tick
  // as it was kept, so that any number of resumes keep the clock to the millisecond; its ticks
  // fall behind the pause menu until the player resumes.
  bool resumedClock = resume_ && rules_.budget == Budget::Time;
  if (resumedClock) round_->startClock(resume_->msToTick);
  after(1, [this, resumedClock] {
    round_->showBlocks();
    if (rules_.budget == Budget::Shrink) round_->formatLevel();
    slideTo(engine(), *topGroup_, std::nullopt, layout_.topInPlay);
    slideTo(engine(), *bottomGroup_, std::nullopt, layout_.barInPlay);
    onFrame([this] { round_->gameLoop(); }, [this] { return round_->gameLoopBusy(); });
    onScreenTouch([this](const engine::TouchEvent& e) { round_->touchListener(e); });
    onKey([this](const engine::KeyEvent& e) { return gameKey(e); });
    onAppEvent([this](engine::AppEvent e) {
      if (e == engine::AppEvent::FocusLost || e == engine::AppEvent::Suspended) pauseOnLeave();
      // The system may end a game in the background, and a closed window ends it for sure.
      if (e == engine::AppEvent::Suspended || e == engine::AppEvent::Exiting) {
        keepRound();
        // Between the end and the results the round is no longer kept, so count it now.
        if (round_->ended() && !g_.roundEvaluated) evaluateRound(g_, rules_);
      }
    });
    if (rules_.budget == Budget::Time && !resumedClock) round_->startClock(1000);
    // A resumed round waits behind its pause menu until the player is ready.
    if (resume_) pause();
  });
}

void GameScreen::keepRound() {
  // As it stands, with the stock it has changed: a move's outcome is decided (its blocks
  // removed, the columns fallen, the refill chosen) the moment it is scored, so mid-move this is
  // the round after the move, award and all. An ended round is counted instead, by the evaluation.
  if (round_->ended()) return;
  g_.keepRound(RecordsFile::keptRound(toJson(round_->saved())));
}

void GameScreen::willHide() { round_->stopClock(); }

void GameScreen::pause() {
  if (!round_->pause()) return;
  cursor_->hide();
  slideTo(engine(), board_->blockGroup(), layout_.boardPausedX, std::nullopt);
  slideTo(engine(), *pauseGroup_, layout_.pauseMenuIn, std::nullopt);
}

void GameScreen::resume() {
  if (!round_->resume()) return;
  // The keys are the board's again: a ring left on the pause button would take Enter.
  engine().focus().hide();
  slideTo(engine(), board_->blockGroup(), g_.blockGroupStartX, std::nullopt);
  slideTo(engine(), *pauseGroup_, layout_.pauseMenuOut, std::nullopt);
  slideTo(engine(), *topGroup_, std::nullopt, layout_.topInPlay);
}

void GameScreen::pauseListener(const engine::TouchEvent& e) {
  if (e.phase == engine::TouchEvent::Phase::Began) {
    showPressed(*pauseButton_, true);
    g_.play(engine(), g_.clickSound);
    return;
  }
  if (e.phase == engine::TouchEvent::Phase::Cancelled) showPressed(*pauseButton_, false);
  if (e.phase != engine::TouchEvent::Phase::Ended) return;
  togglePause();
  showPressed(*pauseButton_, false);
}

void GameScreen::togglePause() {
  // A release while a block is held, while a move resolves or after the end changes nothing:
  // only an idle board pauses, and only a paused one resumes.
  if (board_->selectedBlock()) return;
  if (board_->paused())
    resume();
  else
    pause();
}

bool GameScreen::gameKey(const engine::KeyEvent& e) {
  using engine::Key;
  bool arrow = e.key == Key::Left || e.key == Key::Right || e.key == Key::Up || e.key == Key::Down;
  // The arrows belong to the board while the round plays, except in the palette before a colour
  // is chosen, where they go round the colours; a paused round leaves them to its menu.
  bool boardKeys = !board_->paused() && (!round_->paintMode() || round_->paintColorChosen());
  if (arrow && boardKeys) return cursor_->key(e);
  if ((e.key == Key::Enter || e.key == Key::Space) && cursor_->shown() && !e.ctrl && !e.alt) return cursor_->key(e);
  if (e.key == Key::Tab) cursor_->hide();
  return pauseKey(e);
}

bool GameScreen::pauseKey(const engine::KeyEvent& e) {
  using engine::Key;
  if (e.ctrl || e.alt || (e.key != Key::Escape && e.key != Key::Space && e.key != Key::P)) return false;
  g_.play(engine(), g_.clickSound);
  if (round_->paintMode()) {
    // Escape leaves paint mode, as a tap on the background does; Space and P leave it and pause.
    round_->leavePaintMode();
    if (e.key == Key::Escape) return true;
  }
  togglePause();
  return true;
}

void GameScreen::pauseOnLeave() {
  // An open palette closes first, keeping its stock, so the clock never runs on behind it. A
  // board at rest pauses now; a move under way finishes first, its clock stopped already.
  if (round_->paintMode()) round_->leavePaintMode();
  if (board_->paused() || round_->ended()) return;
  if (board_->state() == BoardLock::State::Idle)
    pause();
  else
    round_->pauseAtRest();
}

void GameScreen::restart() {
  g_.analyticsEvent("Game Restart");
  g_.keepRound(std::nullopt);
  engine().scenes().open(rules_.scene);
}

void GameScreen::quit() {
  g_.keepRound(std::nullopt);
  engine().scenes().open("menu");
}

}  // namespace dolve
