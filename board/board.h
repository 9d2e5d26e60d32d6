#pragma once
/// The board that the three game screens share, as the round sees it: the blocks inside
/// blockGroup, the lock that says whether a touch is taken, the drag gesture of the held block,
/// and the steps a move is made of (release, group, remove, mix, collapse, refill, show). The
/// board asks nothing of the round; the round drives a move through these calls (move.cpp).
/// The board's model is the block in every cell, kept by the board as each step moves blocks;
/// the blocks' display objects, the children of blockGroup, are its views, and the rules read
/// it as a plain Grid.

#include <algorithm>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/modes.h"
#include "app/point.h"
#include "board/colors.h"
#include "board/drag.h"
#include "board/grid.h"
#include "board/lock.h"
#include "engine/random.h"
#include "engine/scene.h"

namespace dolve {

/// The game fields a block carries.
struct Block : engine::UserData {
  std::string name;  ///< the cell: column digit then row digit ("35")
  int col = 0, row = 0;
  BlockColor color = BlockColor::None;  ///< dumped by its name, as "colorname"
  engine::TweenId fall;                 ///< the collapse tween under way, if any

  void describe(nlohmann::json& fields) const override;
};

/// The cell name of (col, row): "35" for column 3, row 5.
std::string cellName(int col, int row);

class Board {
 public:
  /// Makes the empty board layer inside parent with its grid's top-left cell centred at
  /// origin, and seeds the board's own colour generator (the round's ticket's seed, or the
  /// clock's whole seconds), so two boards of one seed start alike and nothing else that draws
  /// a number changes the colours.
  Board(engine::Scene& scene, Globals& globals, const ModeRules& rules, engine::Group& parent, Point origin,
        std::int64_t seed);

  // Blocks and colours.

  /// A random colour, each of the six equally likely.
  ColorPair newColor();
  /// The pair of one of the six colour names.
  ColorPair setColor(const std::string& colorname) const { return colorNamed(colorname); }
  /// Makes a hidden block of a random colour for cell (col, row) at (x, y) and appends it.
  engine::DisplayObject& addBlock(int col, int row, float x, float y);
  /// Makes a hidden block of a colour in its cell, drawing no number (a resumed board).
  engine::DisplayObject& placeBlock(int col, int row, const std::string& colorname);
  /// The colour generator's state, to carry its sequence on in a later launch.
  std::string generatorState() const { return random_.state(); }
  /// Carries the colour generator on from a kept state; false (nothing changes) for a bad one.
  bool setGeneratorState(const std::string& state) { return random_.setState(state); }
  /// Pops in every hidden block and frees the board after the refill of a move (the first
  /// call pops the first fill in from the bottom row up). bloop: the round still runs, so the
  /// refill's sound plays.
  void showBlocks(bool bloop);

  /// The layer holding every block and nothing else.
  engine::Group& blockGroup() const { return *blockGroup_; }
  /// The block fields of a board object (null for anything else).
  static Block* blockOf(engine::DisplayObject& object) { return object.data<Block>(); }
  /// The picture of a block: the block itself, or the image inside a speed-mode block.
  static engine::DisplayObject& imageOf(engine::DisplayObject& block);
  /// The board's colours as a plain grid.
  Grid grid() const;
  /// The block in cell (col, row); null when there is none (or off the board).
  engine::DisplayObject* blockAt(int col, int row) const;
  /// The cells are now spacing() of globals apart, they were before apart: every block, and
  /// where a block under way goes, moves with its cell.
  void respace(float before);
  /// The scale of a whole block: blockSize(), or in speed mode the value taken at create.
  float blockScale() const;
  /// True until the first showBlocks has run.
  bool firstShow() const { return firstShow_; }

  // The lock.

  /// The board takes a touch: idle, or a touch under way holds a block.
  bool boardReady() const { return lock_.ready(); }
  BoardLock::State state() const { return lock_.state(); }
  bool paused() const { return lock_.paused(); }
  bool ended() const { return lock_.ended(); }
  /// Pauses an idle board; false (nothing changes) from any other state.
  bool pause() { return lock_.pause(); }
  /// Resumes a paused board.
  bool resume() { return lock_.resume(); }
  /// The round is over: the board is locked for good, whatever is still pending.
  void endRound() { lock_.end(); }

  // A touch.

  /// The block that the touch under way picked up; null when none.
  engine::DisplayObject* selectedBlock() const { return selected_.get(); }
  /// "horz" or "vert" once the held block is dragged, else empty.
  std::string dragDirection() const { return drag_.direction(); }
  /// While on, a touch that begins on a block picks nothing up; the block is kept for the
  /// palette (takePaintTarget).
  void setPaintMode(bool on) { paintMode_ = on; }
  bool paintMode() const { return paintMode_; }
  /// The block on which the touch under way began in paint mode, once; null when none.
  engine::DisplayObject* takePaintTarget();
  /// The finger of the touch under way is at (x, y).
  void fingerAt(float x, float y) { drag_.moveTo(x, y); }
  /// The per-frame drag step: the held block follows the finger along its axis.
  void dragStep();

  /// What lifting the finger made of the touch.
  struct Release {
    enum class Kind { None, Tap, Drag } kind = Kind::None;
    engine::DisplayObject* block = nullptr;  ///< the block that was held
    Cell target;                             ///< a drag's target cell (maybe off the grid)
  };
  /// The finger was lifted: the held block is untinted and let go, and the board locks while
  /// the move resolves. Nothing is held, or the round has ended (the block then goes back to
  /// its cell): Kind::None.
  Release release();
  /// The touch was taken away: the held block goes back to its cell untinted, nothing is judged.
  void cancelTouch();

  // The steps of a move; move.cpp puts them in order.

  /// The group that a tap on block collects (empty for a single).
  std::vector<engine::Ref<engine::DisplayObject>> findNeighbors(engine::DisplayObject& block);
  /// Removes blocks from the board at once.
  void removeBlocks(const std::vector<engine::Ref<engine::DisplayObject>>& blocks);
  /// The move changed nothing that must settle: the board takes touches again.
  void free() { lock_.free(); }
  /// Mixes the held block with the block of target if their colours mix: both become one
  /// block of the mixed colour in target's cell. False, and nothing changes, otherwise.
  bool dolveBlock(engine::DisplayObject& held, Cell target);
  /// Puts a block back in its cell at once, untinted.
  void putBack(engine::DisplayObject& block);
  /// Lets every column fall to the bottom (350 ms, bounce) and returns the emptied cells; the
  /// board settles until the next showBlocks.
  std::vector<Cell> collapseStack();
  /// Makes hidden blocks of random colours in cells, for the next showBlocks.
  void refill(const std::vector<Cell>& cells);
  /// Replaces a block by one of another colour that pops in in its cell; returns the new one.
  engine::DisplayObject& repaint(engine::DisplayObject& block, const std::string& colorname);

  /// Speed mode: the shrink factor of every block image (kept in double so the frame count
  /// of a level does not drift with rounding).
  double imageScale = 1;
  /// The size the blocks are drawn at: imageScale, but never past full size (an extend can
  /// give back more shrink than the blocks have lost).
  float shownScale() const { return static_cast<float>(std::min(imageScale, 1.0)); }

 private:
  engine::DisplayObject& makeBlock(const ColorPair& color, int col, int row, float x, float y);
  void blockListener(const engine::TouchEvent& e);
  void setImageTint(engine::DisplayObject& block, float grey);
  float cellX(int col) const { return static_cast<float>(col) * g_.spacing; }
  float cellY(int row) const { return static_cast<float>(row) * g_.spacing; }
  /// The model's slot of a cell; null off the board.
  engine::Ref<engine::DisplayObject>* slot(Cell c);

  engine::Scene& scene_;
  Globals& g_;
  const ModeRules& rules_;
  engine::Random random_;
  engine::Group* blockGroup_;
  Grid shape_;                                             // only its size: the cells the model holds
  std::vector<engine::Ref<engine::DisplayObject>> cells_;  // the block in each cell, row by row; empty: none
  float fixedBlockScale_;
  bool firstShow_ = true;
  BoardLock lock_;
  DragGesture drag_;
  engine::Ref<engine::DisplayObject> selected_;
  engine::Ref<engine::DisplayObject> paintTarget_;
  bool paintMode_ = false;
};

}  // namespace dolve
