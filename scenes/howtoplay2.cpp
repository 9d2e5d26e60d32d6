#include "scenes/howtoplay2.h"

#include <optional>

#include "engine/engine.h"

namespace dolve {

namespace {

const PlacedBlock startBoard[] = {
    {"yellow", 1, 0}, {"purple", 2, 0}, {"purple", 3, 0},                                    //
    {"green", 0, 1},  {"purple", 1, 1}, {"red", 2, 1},    {"blue", 3, 1}, {"purple", 4, 1},  //
};

// What grows in 400 ms after the purples have gone.
const PlacedBlock regrown[] = {
    {"blue", 1, 0}, {"purple", 2, 0}, {"red", 3, 0}, {"green", 2, 1}, {"green", 3, 1}, {"red", 4, 1},
};

/// A drag a step accepts: the block of one cell carried onto its neighbour makes, in the
/// neighbour's cell, the block that the game's mix of the two makes.
struct Mix {
  Cell from, onto;
};

/// One step of the screen: either it takes one of its mixes, or a tap on its colour.
struct Step {
  std::vector<Mix> mixes;
  BlockColor tapColor;  ///< None for a mixing step
  const char* points;   ///< the floating points of the tap
};

const Step steps[] = {
    {.mixes = {{{2, 1}, {3, 1}}, {{3, 1}, {2, 1}}}, .tapColor = BlockColor::None, .points = nullptr},
    {.mixes = {}, .tapColor = BlockColor::Purple, .points = "+7"},
    {.mixes = {{{1, 1}, {1, 0}}, {{1, 0}, {1, 1}}}, .tapColor = BlockColor::None, .points = nullptr},
    {.mixes = {}, .tapColor = BlockColor::Green, .points = "+5"},
};

constexpr double regrowDelayMs = 400;

}  // namespace

HowToPlay2::HowToPlay2(engine::Engine& engine, Globals& globals)
    : TutorialScreen(engine, globals, {-300, globals.h / 2 - 300, globals.h + 500, globals.h / 2}),
      gesture_(globals.spacing) {}

void HowToPlay2::build() {
  addExplanation(
      "Dolve red, yellow, and blue blocks together to make new colors. Dolves don't count as moves, so use them to "
      "shift your stack and create bigger combos.");
  for (const PlacedBlock& p : startBoard) addBlock(p);
  addInstructions({"Drag the red and blue blocks together.", "Now tap the purple blocks.",
                   "Drag the blue and yellow blocks together.", "Now tap the green blocks."});
}

void HowToPlay2::slidIn() {
  onFrame([this] { frame(); });
  onScreenTouch([this](const engine::TouchEvent& e) { touchListener(e); });
}

void HowToPlay2::blockTouched(engine::DisplayObject& block, const engine::TouchEvent& e) {
  if (e.phase != engine::TouchEvent::Phase::Began || leaving() || selected_) return;
  selected_ = engine::Ref<engine::DisplayObject>(block);
  TutorialBlock& f = *blockOf(block);
  gesture_.press({f.col, f.row}, e.xStart, e.yStart);
  block.setTint(0.8f, 0.8f, 0.8f);
  block.toFront();
}

void HowToPlay2::touchListener(const engine::TouchEvent& e) {
  if (e.phase == engine::TouchEvent::Phase::Moved || e.phase == engine::TouchEvent::Phase::Ended)
    gesture_.moveTo(e.x, e.y);
  if (e.phase != engine::TouchEvent::Phase::Ended && e.phase != engine::TouchEvent::Phase::Cancelled) return;
  engine::DisplayObject* held = selected_.get();
  if (!held) return;
  // A touch taken away by the platform is judged as nothing: the block goes back.
  bool judged = e.phase == engine::TouchEvent::Phase::Ended && judge(*held);
  if (!judged) {
    // Back to its cell at once.
    TutorialBlock& f = *blockOf(*held);
    held->setPosition(cellX(f.col), cellY(f.row));
  }
  if (engine::DisplayObject* b = selected_.get()) b->setTint(1, 1, 1);
  selected_.reset();
  gesture_.reset();
}

void HowToPlay2::frame() {
  engine::DisplayObject* held = selected_.get();
  if (!held) return;
  bool wasDragging = gesture_.dragging();
  std::optional<Point> at = gesture_.step();
  if (!at) return;
  // The block follows the finger from now on; a fall still under way gives way to it, a grow
  // goes on.
  if (!wasDragging) engine().tweens().stop(*held, engine::PropPosition);
  held->setPosition(at->x, at->y);
}

bool HowToPlay2::judge(engine::DisplayObject& held) {
  if (leaving()) return false;
  const Step& current = steps[step_ - 1];
  TutorialBlock& f = *blockOf(held);

  if (current.tapColor != BlockColor::None) {
    if (gesture_.dragging() || f.color != current.tapColor) return false;
    clearGroupAt({f.col, f.row});
    dropBlocks();
    floatScore(current.points);
    play(g_.blockSound);
    if (step_ == 2)
      after(regrowDelayMs, [this] { regrow(); });
    else
      endScene("howtoplay3");
    return true;
  }

  if (!gesture_.dragging()) return false;
  Cell home{f.col, f.row};
  for (const Mix& mix : current.mixes) {
    if (!(mix.from == home)) continue;
    // Carried more than half a cell towards the neighbour, along the axis that leads there.
    float dx = held.x - cellX(home.col), dy = held.y - cellY(home.row);
    float along = static_cast<float>(mix.onto.col - home.col) * dx + static_cast<float>(mix.onto.row - home.row) * dy;
    if (along <= g_.spacing / 2) continue;
    engine::DisplayObject* target = blockAt(mix.onto.col, mix.onto.row);
    std::optional<BlockColor> result = mixAt(grid(), home, mix.onto);
    if (!target || !result) continue;
    target->removeSelf();
    held.removeSelf();
    addBlock({colorName(*result).c_str(), mix.onto.col, mix.onto.row});
    dropBlocks();
    nextInstruction();
    ++step_;
    return true;
  }
  return false;
}

void HowToPlay2::regrow() {
  for (const PlacedBlock& p : regrown) {
    engine::Image& block = addBlock(p);
    block.setScale(0);
    engine().tweens().to(block, engine::TweenDef().toScale(g_.blockSize()).over(400).ease(engine::Easing::OutExpo));
  }
  play(g_.bloopSound);
  nextInstruction();
  step_ = 3;
}

}  // namespace dolve
