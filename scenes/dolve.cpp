#include "scenes/dolve.h"

#include <cmath>

#include "app/widgets.h"
#include "board/colors.h"
#include "engine/engine.h"

namespace dolve {

namespace {

// The palette, left to right.
const char* const paletteColors[] = {"red", "orange", "yellow", "green", "blue", "purple"};
}  // namespace

GameScreen::GameScreen(engine::Engine& engine, Globals& globals, const ModeRules& rules)
    : Scene(engine), g_(globals), rules_(rules) {}

void GameScreen::create() {
  // 1. The first round ever of this mode is remembered, even if it is then quit.
  if (!(g_.records.*rules_.playedFlag)) {
    g_.records.*rules_.playedFlag = true;
    g_.saveRecords();
  }
  // 2. Analytics.
  g_.analyticsEvent(rules_.startEvent);
  g_.analyticsEvent("Game Start");
  // 3. The shared results of the round.
  g_.gameMode = rules_.mode;
  g_.totalScore = rules_.startScore;
  g_.bestCombo = 0;
  // 5. Two screens made in the same second of clock time start with the same board.
  engine().random().seed(static_cast<std::uint64_t>(std::floor(engine().now() / 1000)));

  // 7. The layers, back to front.
  engine::Group& view = this->view();
  paintBackground_ = &view.addRect(g_.w, g_.h, {0, 0, 0, 1});
  paintBackground_->alpha = 0.01f;
  paintBackground_->setPosition(g_.w / 2, g_.h / 2 - 100);
  paintBackground_->visible = false;
  paintBackground_->onTouch = [this](const engine::TouchEvent& e) { round_->paintBgListener(e); };
  paintTopGroup_ = &view.addGroup();
  paintTopGroup_->y = -60;
  topGroup_ = &view.addGroup();
  topGroup_->y = -200;
  pauseGroup_ = &view.addGroup();
  pauseGroup_->x = g_.w + 20;
  bottomGroup_ = &view.addGroup();
  bottomGroup_->y = g_.h + 100;
  paintGroup_ = &view.addGroup();
  paintGroup_->y = g_.h + 100;
  // 4 and 6. The board and the round state.
  board_ = std::make_unique<Board>(*this, g_, rules_, view);
  g_.blockGroupStartX = board_->blockGroup().x;
  labelGroup_ = &view.addGroup();

  // 9. The HUD, then the round that writes to it.
  buildHud();
  round_ = std::make_unique<Round>(*this, g_, rules_, *board_, *hud_, *labelGroup_);
  board_->roundRunning = [this] { return round_->running(); };
  board_->groupCleared = [this](int n) {
    round_->doScore(n);
    if (rules_.clearCostsMove) round_->doMoves();
  };
  board_->paintMode = [this] { return round_->paintMode; };
  board_->paintColorChosen = [this] { return round_->paintColorChosen; };
  board_->changeColor = [this](engine::DisplayObject& block) { round_->changeColor(block); };
  round_->layers = {topGroup_, bottomGroup_, paintGroup_, paintTopGroup_, paintBackground_};

  // 8, 10, 11.
  buildBottomBar();
  buildPauseMenu();
  buildPalette();

  // 12. Out-of-stock power-ups look unavailable from the start.
  if (g_.totalPaint <= 0) round_->paint.button->setFrame(2);
  if (g_.totalExtend <= 0) round_->extend.button->setFrame(2);
}

void GameScreen::buildHud() {
  std::string budget = rules_.budget == Budget::Moves  ? "20"
                       : rules_.budget == Budget::Time ? "60"
                                                       : std::to_string(g_.totalScore);
  std::string score = rules_.budget == Budget::Shrink ? "0 / 5" : "0";
  hud_ = std::make_unique<Hud>(*topGroup_, g_, rules_, budget, score);
}

void GameScreen::buildBottomBar() {
  engine::TextStyle countStyle{g_.countFont, 26, 0, engine::TextStyle::Align::Center};
  // The count sits on the badge drawn at the right of each power-up picture.
  auto addPowerUp = [&](const std::string& file, float x, int stock, PowerUpButton& out) {
    engine::Sprite& button = bottomGroup_->addSprite(file, 135, 72, 2);
    button.x = x;
    engine::Text& count = bottomGroup_->addText(std::to_string(stock), countStyle);
    count.setPosition(x + 24.5f, 0);
    out.button = engine::Ref<engine::Sprite>(button);
    out.count = engine::Ref<engine::Text>(count);
  };
  pauseButton_ = &bottomGroup_->addImage("button_pause_normal.png", 74, 74);
  pauseButton_->x = g_.w - 50;
  pauseButton_->onTouch = [this](const engine::TouchEvent& e) { pauseListener(e); };
  addPowerUp("powerup_extend.png", 75, g_.totalExtend, round_->extend);
  addPowerUp("powerup_paint.png", 225, g_.totalPaint, round_->paint);
  round_->extend.button->onTouch = [this](const engine::TouchEvent& e) { round_->extendListener(e); };
  round_->paint.button->onTouch = [this](const engine::TouchEvent& e) { round_->paintListener(e); };
}

void GameScreen::buildPauseMenu() {
  struct Entry {
    const char* label;
    const char* normal;
    const char* over;
    void (GameScreen::*handler)(const engine::TouchEvent&);
  };
  const Entry entries[] = {
      {"RESUME", "button_hot_normal.png", "button_hot_over.png", &GameScreen::resumeListener},
      {"RESTART", "button_normal.png", "button_over.png", &GameScreen::restartListener},
      {"QUIT", "button_normal.png", "button_over.png", &GameScreen::quitListener},
  };
  float top = g_.h / 2 + 30 - 100;
  for (int i = 0; i < 3; ++i) {
    const Entry& entry = entries[i];
    auto handler = entry.handler;
    engine::Button& b = standardButton(engine(), g_, *pauseGroup_, entry.label, entry.normal, entry.over,
                                       [this, handler](const engine::TouchEvent& e) { (this->*handler)(e); });
    b.setPosition(g_.w / 2, top + 100.0f * static_cast<float>(i));
  }
}

void GameScreen::buildPalette() {
  float step = g_.w * 0.85f / 6;
  float scale = engine().platform() == engine::Platform::iOS ? 1.1f : 1.0f;
  for (int i = 0; i < 6; ++i) {
    engine::Sprite& swatch = paintGroup_->addSprite(std::string("paint_") + paletteColors[i] + ".png", 74, 74, 2);
    swatch.setPosition(g_.w / 2 + (static_cast<float>(i) - 2.5f) * step, 0);
    swatch.setScale(scale);
    auto data = std::make_unique<Swatch>();
    data->colorname = paletteColors[i];
    swatch.setData(std::move(data));
    swatch.onTouch = [this](const engine::TouchEvent& e) { round_->doPaint(e); };
  }
  engine::Text& hint =
      paintTopGroup_->addText("Select a color, then paint a block",
                              {g_.copyFontFace, 28, 0, engine::TextStyle::Align::Center}, g_.copyFontColor);
  hint.setPosition(g_.w / 2, 0);
}

void GameScreen::willShow() {
  // The first fill: column by column, top to bottom, hidden until they pop in.
  for (int col = 0; col < g_.cols; ++col)
    for (int row = 0; row < g_.rows; ++row)
      board_->addBlock(col, row, static_cast<float>(col) * g_.spacing, static_cast<float>(row) * g_.spacing);
}

void GameScreen::didShow() {
  after(1, [this] {
    board_->showBlocks();
    if (rules_.budget == Budget::Shrink) round_->formatLevel();
    slideTo(engine(), *topGroup_, std::nullopt, 0.0f);
    slideTo(engine(), *bottomGroup_, std::nullopt, g_.h - 60);
    onFrame([this] {
      board_->dragStep();
      if (rules_.budget == Budget::Shrink) round_->shrinkStep();
    });
    onScreenTouch([this](const engine::TouchEvent& e) { board_->touchListener(e); });
    if (rules_.budget == Budget::Time) round_->tickTimer = every(1000, [this] { round_->doTime(); });
  });
}

void GameScreen::willHide() {
  if (round_->tickTimer) engine().clock().cancel(round_->tickTimer);
  round_->tickTimer = {};
}

void GameScreen::pause() {
  paused_ = true;
  board_->boardReady = false;
  round_->clockRunning = false;
  slideTo(engine(), board_->blockGroup(), -g_.w, std::nullopt);
  slideTo(engine(), *pauseGroup_, 0.0f, std::nullopt);
}

void GameScreen::resume() {
  paused_ = false;
  slideTo(engine(), board_->blockGroup(), g_.blockGroupStartX, std::nullopt);
  slideTo(engine(), *pauseGroup_, g_.w + 20, std::nullopt);
  slideTo(engine(), *topGroup_, std::nullopt, 0.0f);
  board_->unlock();
  round_->clockRunning = true;
}

void GameScreen::pauseListener(const engine::TouchEvent& e) {
  if (e.phase == engine::TouchEvent::Phase::Began) {
    pauseButton_->setTint(0.8f, 0.8f, 0.8f);
    g_.play(engine(), g_.clickSound);
    return;
  }
  if (e.phase == engine::TouchEvent::Phase::Cancelled) pauseButton_->setTint(1, 1, 1);
  if (e.phase != engine::TouchEvent::Phase::Ended) return;
  // A release while a block is held, while a move resolves or after the end changes nothing:
  // only a running board pauses, and only a paused one resumes.
  if (!board_->selectedBlock) {
    if (paused_)
      resume();
    else if (board_->boardReady)
      pause();
  }
  pauseButton_->setTint(1, 1, 1);
}

void GameScreen::resumeListener(const engine::TouchEvent& e) {
  if (e.phase == engine::TouchEvent::Phase::Began) return g_.play(engine(), g_.clickSound);
  if (paused_) resume();
}

void GameScreen::restartListener(const engine::TouchEvent& e) {
  if (e.phase == engine::TouchEvent::Phase::Began) return g_.play(engine(), g_.clickSound);
  g_.analyticsEvent("Game Restart");
  engine().scenes().open(rules_.scene);
}

void GameScreen::quitListener(const engine::TouchEvent& e) {
  if (e.phase == engine::TouchEvent::Phase::Began) return g_.play(engine(), g_.clickSound);
  engine().scenes().open("menu");
}

}  // namespace dolve
