#include "scenes/tutorial.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "app/widgets.h"
#include "board/colors.h"
#include "engine/engine.h"

namespace dolve {

namespace {
constexpr int tutorialCols = 5, tutorialRows = 2;
constexpr float instructionTop = 210;  // below the centre line of the board's top row
}  // namespace

void TutorialBlock::describe(nlohmann::json& fields) const {
  fields["colorname"] = colorName(color);
  fields["col"] = col;
  fields["row"] = row;
}

TutorialScreen::TutorialScreen(engine::Engine& engine, Globals& globals, Places places)
    : Scene(engine), g_(globals), places_(places) {}

void TutorialScreen::create() {
  upper_ = &view().addGroup();
  upper_->y = places_.upperHidden;
  lower_ = &view().addGroup();
  lower_->y = places_.lowerHidden;
  // Cell (c, r) of the board layer is centred at (c, r) x spacing, as on the game board.
  board_ = &lower_->addGroup();
  board_->x = g_.w / 2 - 2 * g_.spacing;
  boardSpacing_ = g_.spacing;
  // A pressed block turns white again when its touch ends, also when the finger has left it or
  // the touch was taken away.
  onScreenTouch([this](const engine::TouchEvent& e) {
    if (e.phase != engine::TouchEvent::Phase::Ended && e.phase != engine::TouchEvent::Phase::Cancelled) return;
    if (engine::DisplayObject* b = pressed_.get()) b->setTint(1, 1, 1);
    pressed_.reset();
  });
  // A tutorial completed once and watched again can be left at any screen: by Escape or by
  // SKIP in the top corner. A first run goes through all four (the last completes it).
  if (g_.records.tutorialComplete) addSkip();
  build();
  // The keyboard plays the scripted board as the game's: a cursor whose keys are touches.
  if (!blocks().empty()) {
    cursor_ = std::make_unique<BoardCursor>(*this, *board_, view(), tutorialCols, tutorialRows, g_.spacing);
    onKey([this](const engine::KeyEvent& e) { return !leaving() && cursor_->key(e); });
  }
  onResize([this](engine::Size before) { layOut(before); });
}

void TutorialScreen::layOut(engine::Size before) {
  engine::Tweens& tweens = engine().tweens();
  using engine::through;
  float dx = (g_.w - before.width) / 2, dy = (g_.h - before.height) / 2;
  auto same = [](float v) { return v; };
  auto across = [dx](float v) { return v + dx; };
  // The instructions' places: on display, waiting to the right, gone to the left.
  auto instructionX = through({{before.width / 2, g_.w / 2},
                               {before.width + before.width / 2, g_.w + g_.w / 2},
                               {-before.width / 2, -g_.w / 2}});
  for (engine::Group* layer : {upper_, lower_})
    for (auto& child : layer->children()) {
      if (child.get() == board_) continue;
      bool instruction = std::find(instructions_.begin(), instructions_.end(), child.get()) != instructions_.end();
      tweens.remap(*child, instruction ? instructionX : std::function<float(float)>(across), same);
    }
  const Places was = places_;
  places_.upperRest += dy, places_.lowerRest += dy, places_.lowerHidden += 2 * dy;
  tweens.remap(*upper_, same, through({{was.upperHidden, places_.upperHidden}, {was.upperRest, places_.upperRest}}));
  tweens.remap(*lower_, same, through({{was.lowerHidden, places_.lowerHidden}, {was.lowerRest, places_.lowerRest}}));
  // The board keeps column 2 on the centre line, its cells as far apart as the game's.
  board_->x = g_.w / 2 - 2 * g_.spacing;
  float k = g_.spacing / boardSpacing_;
  boardSpacing_ = g_.spacing;
  auto scaled = [k](float v) { return v * k; };
  for (auto& block : board_->children()) tweens.remap(*block, scaled, scaled);
  if (cursor_) cursor_->setSpacing(g_.spacing);
  laidOut(before);
}

void TutorialScreen::addSkip() {
  engine::Text& skip =
      view().addText("SKIP", {g_.theme.copyFontFace, 26, 0, engine::TextStyle::Align::Center}, g_.theme.copyFontColor);
  // Above the instructions, which on a narrow or short screen reach up to 40 units from the top.
  skip.setPosition(g_.w - 60, 22);
  anchor(skip, [this] { return std::pair{g_.w, 0.0f}; });
  skip.onTouch = leaving_.pressThenRelease(
      g_, [&skip](bool pressed) { skip.alpha = pressed ? 0.6f : 1.0f; }, [this] { endScene("menu"); });
  // The press look ends with the touch wherever it ends.
  engine().touches().addScreenHandler(skip, [&skip](const engine::TouchEvent& e) {
    if (e.phase == engine::TouchEvent::Phase::Ended || e.phase == engine::TouchEvent::Phase::Cancelled) skip.alpha = 1;
  });
  leaving_.backKeyLeavesTo(g_, "menu");
}

void TutorialScreen::didShow() {
  after(1, [this] {
    slideTo(engine(), *upper_, std::nullopt, places_.upperRest);
    slideTo(engine(), *lower_, std::nullopt, places_.lowerRest);
    slidIn();
  });
}

float TutorialScreen::cellX(int col) const { return static_cast<float>(col) * g_.spacing; }
float TutorialScreen::cellY(int row) const { return static_cast<float>(row) * g_.spacing; }

std::vector<engine::DisplayObject*> TutorialScreen::blocks() const {
  std::vector<engine::DisplayObject*> out;
  for (auto& c : board_->children())
    if (blockOf(*c)) out.push_back(c.get());
  return out;
}

engine::DisplayObject* TutorialScreen::blockAt(int col, int row) const {
  for (engine::DisplayObject* b : blocks())
    if (blockOf(*b)->col == col && blockOf(*b)->row == row) return b;
  return nullptr;
}

Grid TutorialScreen::grid() const {
  Grid out(tutorialCols, tutorialRows);
  for (engine::DisplayObject* b : blocks()) out.set({blockOf(*b)->col, blockOf(*b)->row}, blockOf(*b)->color);
  return out;
}

std::vector<std::string> TutorialScreen::boardRows() const {
  std::vector<std::string> rows(tutorialRows, std::string(tutorialCols, '.'));
  for (engine::DisplayObject* b : blocks()) {
    TutorialBlock& f = *blockOf(*b);
    if (f.row < 0 || f.row >= tutorialRows || f.col < 0 || f.col >= tutorialCols) continue;
    const std::string& name = colorName(f.color);
    char letter = f.color == BlockColor::Purple ? 'P' : static_cast<char>(std::toupper(name.front()));
    rows[static_cast<std::size_t>(f.row)][static_cast<std::size_t>(f.col)] = letter;
  }
  return rows;
}

engine::Text& TutorialScreen::addExplanation(const std::string& text, float narrower) {
  engine::Text& t = upper_->addText(
      text, {g_.theme.copyFontFace, g_.theme.copyFontSize, g_.theme.copyW - narrower, engine::TextStyle::Align::Center},
      g_.theme.copyFontColor);
  t.setPosition(g_.w / 2, 0);
  engine().rewrap(
      t, [this, narrower] { return g_.theme.copyW - narrower; }, engine::Engine::Keep::Centre);
  return t;
}

engine::Image& TutorialScreen::addBlock(const PlacedBlock& placed) {
  engine::Image& block = board_->addImage(colorNamed(placed.colorname).file, 72, 72);
  block.setPosition(cellX(placed.col), cellY(placed.row));
  block.setScale(g_.blockSize());
  auto data = std::make_unique<TutorialBlock>();
  data->color = colorOfName(placed.colorname);
  data->col = placed.col;
  data->row = placed.row;
  block.setData(std::move(data));
  block.onTouch = [this, &block](const engine::TouchEvent& e) { blockTouched(block, e); };
  return block;
}

void TutorialScreen::addInstructions(const std::vector<std::string>& texts) {
  for (const std::string& text : texts) {
    engine::Text& t = lower_->addText(
        text, {g_.theme.copyFontFace, g_.theme.copyFontSize, g_.theme.copyW, engine::TextStyle::Align::Center});
    placeTop(t, instructions_.empty() ? g_.w / 2 : g_.w + g_.w / 2, instructionTop);
    engine().rewrap(
        t, [this] { return g_.theme.copyW; }, engine::Engine::Keep::Top);
    instructions_.push_back(&t);
  }
}

void TutorialScreen::nextInstruction() {
  if (instruction_ + 1 >= instructions_.size()) return;
  slideTo(engine(), *instructions_[instruction_], -g_.w / 2, std::nullopt);
  ++instruction_;
  slideTo(engine(), *instructions_[instruction_], g_.w / 2, std::nullopt);
}

void TutorialScreen::clearGroupAt(Cell cell) {
  for (Cell c : groupAt(grid(), cell))
    if (engine::DisplayObject* b = blockAt(c.col, c.row)) b->removeSelf();
}

void TutorialScreen::dropBlocks() {
  // Every block is found before any moves, so a block landing in a cell is never taken for the
  // one that left it.
  std::vector<std::pair<engine::DisplayObject*, Cell>> moves;
  for (const Fall& f : collapse(grid()).falls)
    if (f.from != f.to) moves.push_back({blockAt(f.from.col, f.from.row), f.to});
  for (auto [block, to] : moves) {
    blockOf(*block)->row = to.row;
    engine().tweens().to(*block, engine::TweenDef().toY(cellY(to.row)).over(350).ease(engine::Easing::OutBounce));
  }
}

void TutorialScreen::floatScore(const std::string& text) {
  engine::Text& label = view().addText(text, {g_.theme.gameScoreFont, 48, 0, engine::TextStyle::Align::Center});
  label.setPosition(g_.w / 2, g_.h / 2 - 40);
  anchor(label, [this] { return std::pair{g_.w / 2, g_.h / 2}; });
  engine().tweens().to(label, engine::TweenDef().toY(g_.h / 2 - 80).over(500).ease(engine::Easing::OutExpo));
  engine::Ref<engine::Text> ref(label);
  engine().tweens().to(label, engine::TweenDef().toAlpha(0).over(1000).ease(engine::Easing::OutExpo).then([ref] {
    if (engine::Text* t = ref.get()) t->removeSelf();
  }));
}

void TutorialScreen::pressBlock(engine::DisplayObject& block) {
  block.setTint(0.8f, 0.8f, 0.8f);
  pressed_ = engine::Ref<engine::DisplayObject>(block);
}

void TutorialScreen::slideOut() {
  slideTo(engine(), *upper_, std::nullopt, places_.upperHidden);
  slideTo(engine(), *lower_, std::nullopt, places_.lowerHidden);
}

}  // namespace dolve
