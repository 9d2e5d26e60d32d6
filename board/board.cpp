// The static half of the board: the blocks, the colour draw, making blocks and popping them in.

#include "board/board.h"

#include <cmath>

#include "engine/engine.h"

namespace dolve {

// Builds the blocks and keeps each in two places: as a child of blockGroup_, which draws it, and
// in cells_, the model that blockAt() and grid() read. addBlock() and placeBlock() both go through
// makeBlock() and leave the block hidden. showBlocks() later takes hidden children as the ones
// still to pop in, so a refill() stays unseen until that call, which also tells the lock that the
// board has settled.
void Block::describe(nlohmann::json& fields) const {
  fields["name"] = name;
  fields["col"] = col;
  fields["row"] = row;
  fields["colorname"] = colorName(color);
}

std::string cellName(int col, int row) { return std::to_string(col) + std::to_string(row); }

Board::Board(engine::Scene& scene, Globals& globals, const ModeRules& rules, engine::Group& parent, Point origin,
             std::int64_t seed)
    : scene_(scene),
      g_(globals),
      rules_(rules),
      blockGroup_(&parent.addGroup()),
      shape_(globals.cols, globals.rows),
      cells_(static_cast<std::size_t>(globals.cols * globals.rows)),
      fixedBlockScale_(globals.blockSize()),
      drag_(globals.spacing) {
  random_.seed(static_cast<std::uint64_t>(seed));
  blockGroup_->setPosition(origin.x, origin.y);
}

// g_.spacing must already hold the new distance. Scaling alone is enough because cell (0, 0) sits
// at the layer's origin: going from 72 to 90 gives k = 1.25, so column 2 moves from 144 to 180.
void Board::respace(float before) {
  float k = g_.spacing / before;
  auto scaled = [k](float v) { return v * k; };
  for (auto& child : blockGroup_->children()) scene_.engine().tweens().remap(*child, scaled, scaled);
  // The touch under way was taken away with the resize; the next one measures the new cells.
  drag_ = DragGesture(g_.spacing);
}

// The draw is an index into colorTable(), so reordering that table changes the board a given seed
// produces.
ColorPair Board::newColor() { return colorTable()[static_cast<std::size_t>(random_.uniform(0, 5))]; }

float Board::blockScale() const { return rules_.blockIsGroup ? fixedBlockScale_ : g_.blockSize(); }

engine::DisplayObject& Board::imageOf(engine::DisplayObject& block) {
  if (block.kind() == engine::DisplayObject::Kind::Group) {
    auto& group = static_cast<engine::Group&>(block);
    // Relies on the order in makeBlock(): child 0 is the touch square, child 1 the picture. A
    // third child would make this return the whole group.
    if (group.count() == 2) return group.child(1);
  }
  return block;
}

engine::DisplayObject& Board::makeBlock(const ColorPair& color, int col, int row, float x, float y) {
  engine::DisplayObject* block;
  if (rules_.blockIsGroup) {
    // The near-transparent square keeps the whole cell touchable while the image shrinks.
    engine::Group& group = blockGroup_->addGroup();
    group.addRect(72, 72, {0, 0, 0, 1}).alpha = 0.01f;
    group.addImage(color.file, 72, 72);
    block = &group;
  } else {
    block = &blockGroup_->addImage(color.file, 72, 72);
  }
  block->setPosition(x, y);
  auto data = std::make_unique<Block>();
  data->name = cellName(col, row);
  data->col = col;
  data->row = row;
  data->color = colorOfName(color.colorname);
  block->setData(std::move(data));
  block->onTouch = [this](const engine::TouchEvent& e) { blockListener(e); };
  // A block made for a cell off the board still joins the layer but gets no slot, so grid() and
  // blockAt() do not see it.
  if (auto* s = slot({col, row})) *s = engine::Ref<engine::DisplayObject>(*block);
  return *block;
}

engine::Ref<engine::DisplayObject>* Board::slot(Cell c) {
  if (!shape_.contains(c)) return nullptr;
  // Row-major index: with 7 columns, cell (3, 5) is 5 * 7 + 3 = 38. blockAt() repeats this
  // formula, so change both together.
  return &cells_[static_cast<std::size_t>(c.row * shape_.cols() + c.col)];
}

Grid Board::grid() const {
  Grid out(shape_.cols(), shape_.rows());
  for (int row = 0; row < shape_.rows(); ++row)
    for (int col = 0; col < shape_.cols(); ++col)
      if (engine::DisplayObject* block = blockAt(col, row)) out.set({col, row}, blockOf(*block)->color);
  return out;
}

engine::DisplayObject* Board::blockAt(int col, int row) const {
  if (!shape_.contains({col, row})) return nullptr;
  return cells_[static_cast<std::size_t>(row * shape_.cols() + col)].get();
}

// Takes one colour from the generator per call, so the order of calls decides which cell gets
// which colour for a seed.
engine::DisplayObject& Board::addBlock(int col, int row, float x, float y) {
  engine::DisplayObject& block = makeBlock(newColor(), col, row, x, y);
  block.visible = false;
  return block;
}

engine::DisplayObject& Board::placeBlock(int col, int row, const std::string& colorname) {
  engine::DisplayObject& block = makeBlock(colorNamed(colorname), col, row, cellX(col), cellY(row));
  block.visible = false;
  // The shrink goes on the inner image because showBlocks() animates the scale of the outer group.
  if (rules_.blockIsGroup) imageOf(block).setScale(shownScale());
  return block;
}

void Board::refill(const std::vector<Cell>& cells) {
  // New blocks are made hidden straight in their cells; they do not fall in.
  for (Cell c : cells) addBlock(c.col, c.row, cellX(c.col), cellY(c.row));
}

void Board::showBlocks(bool bloop) {
  float s = blockScale();
  engine::Tweens& tweens = scene_.engine().tweens();
  for (auto& child : blockGroup_->children()) {
    engine::DisplayObject& block = *child;
    if (block.visible) continue;
    Block* info = blockOf(block);
    block.setScale(0);
    // Set before the tween starts, so another call during the pop skips this block.
    block.visible = true;
    // The first fill grows in row by row from the bottom; refills all together.
    double delay = firstShow_ ? (g_.rows - (info ? info->row : 0)) * 20.0 : 200.0;
    // In a first fill of 8 rows, row 7 starts after 20 ms and row 0 after 160 ms.
    tweens.to(block, engine::TweenDef().toScale(s).over(300).after(delay).ease(engine::Easing::OutExpo));
  }
  if (!firstShow_ && g_.soundEnabled && bloop) {
    // The wait matches the refill's 200 ms delay, so the sound starts with the pop; the setting is
    // read again because it may change meanwhile.
    scene_.after(200, [this] {
      if (g_.soundEnabled) scene_.engine().play(g_.bloopSound);
    });
  }
  // Cleared only now, since the delays and the sound test above read it.
  firstShow_ = false;
  lock_.settled();
}

}  // namespace dolve
