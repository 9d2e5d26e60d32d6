#pragma once
/// The static half of the board that the three game screens share: the 6 x 7 grid inside
/// blockGroup, the block record, the random colour, making a block and popping blocks in.
/// The board is the ordered list of blockGroup's children; there is no other grid.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/modes.h"
#include "board/colors.h"
#include "board/grid.h"
#include "engine/scene.h"

namespace dolve {

/// The game fields a block carries.
struct Block : engine::UserData {
  std::string name;  ///< the cell: column digit then row digit ("35")
  int col = 0, row = 0;
  std::string colorname;
  float xStart = 0, yStart = 0;  ///< where a touch picked the block up
  engine::TweenId fall;          ///< the collapse tween under way, if any

  void describe(nlohmann::json& fields) const override;
};

/// The cell name of (col, row): "35" for column 3, row 5.
std::string cellName(int col, int row);

class Board {
 public:
  /// Makes the empty board layer inside parent, placed so that the grid is centred
  /// horizontally and stands 20 units above the middle of the screen.
  Board(engine::Scene& scene, Globals& globals, const ModeRules& rules, engine::Group& parent);

  // Blocks and colours.

  /// A random colour, each of the six equally likely.
  ColorPair newColor();
  /// The pair of one of the six colour names.
  ColorPair setColor(const std::string& colorname) const { return colorNamed(colorname); }
  /// Makes a hidden block of a random colour for cell (col, row) at (x, y) and appends it.
  engine::DisplayObject& addBlock(int col, int row, float x, float y);
  /// Makes a block of a given colour for cell (col, row) at (x, y), appended and visible at
  /// scale 1: an image, or in speed mode the touch square with the image above it.
  engine::DisplayObject& makeBlock(const ColorPair& color, int col, int row, float x, float y);
  /// Pops in every hidden block and makes the board ready.
  void showBlocks();

  /// The layer holding every block and nothing else.
  engine::Group& blockGroup() const { return *blockGroup_; }
  /// The block fields of a board object (null for anything else).
  static Block* blockOf(engine::DisplayObject& object) { return object.data<Block>(); }
  /// The picture of a block: the block itself, or the image inside a speed-mode block.
  static engine::DisplayObject& imageOf(engine::DisplayObject& block);
  /// The board's colours as a plain grid, read from the blocks.
  Grid grid() const;
  /// The block in cell (col, row), found by scanning the board; null when there is none.
  engine::DisplayObject* blockAt(int col, int row) const;
  /// The scale of a whole block: blockSize(), or in speed mode the value taken at create.
  float blockScale() const;

  // Touches and moves.

  /// The touch handler of every block.
  void blockListener(const engine::TouchEvent& e);
  /// The screen-wide touch handler.
  void touchListener(const engine::TouchEvent& e);
  /// The drag part of the per-frame callback: the held block follows the finger on one axis.
  void dragStep();
  /// Collects into tripletArray every block joined to block through neighbours of its colour.
  void findNeighbors(engine::DisplayObject& block);
  /// Clears the collected group if it has three or more blocks, else frees the board.
  void removeItems();
  /// Judges where a drag ended: mixes with the target or puts the block back.
  void checkCollision(engine::DisplayObject& held);
  /// Replaces the held block, already carrying the mixed colour, and collapses the stack.
  void dolveBlock(engine::DisplayObject& held);
  /// Lets the columns fall and refills the emptied cells while the round runs.
  void collapseStack();
  /// Replaces a block by one of another colour that pops in where it stood; returns the new one.
  engine::DisplayObject& repaint(engine::DisplayObject& block, const std::string& colorname);

  /// Frees the board for the next touch, unless the round has ended.
  void unlock() { boardReady = !ended_; }
  /// Locks the board for good: the round is over and nothing pending may free it again.
  void endRound() {
    ended_ = true;
    boardReady = false;
  }
  /// True once the round has ended.
  bool ended() const { return ended_; }

  bool boardReady = true;  ///< the board accepts a new touch
  bool firstShow = true;   ///< the first showBlocks has not run yet

  engine::Ref<engine::DisplayObject> selectedBlock;  ///< the block the current touch picked up
  bool isDragging = false;
  std::string dragDirection;  ///< "horz", "vert" or empty
  struct TouchPoint {
    float x = 0, y = 0, xStart = 0, yStart = 0;
  } touchPoint;
  std::vector<engine::Ref<engine::DisplayObject>> tripletArray;  ///< the group of the last tap

  // What the rest of the round decides; the game screen sets these.

  /// The round still runs: groups are cleared, the board refilled and the bloop played.
  std::function<bool()> roundRunning = [] { return true; };
  /// Scores a cleared group and charges what it costs.
  std::function<void(int n)> groupCleared = [](int) {};
  /// The paint palette is open, and a colour is chosen in it.
  std::function<bool()> paintMode = [] { return false; };
  std::function<bool()> paintColorChosen = [] { return false; };
  /// Repaints a touched block with the chosen colour.
  std::function<void(engine::DisplayObject&)> changeColor = [](engine::DisplayObject&) {};

  /// Speed mode: the shrink factor of every block image (kept in double so the frame count
  /// of a level does not drift with rounding).
  double imageScale = 1;

 private:
  void setImageTint(engine::DisplayObject& block, float grey);
  void putBack(engine::DisplayObject& block);

  engine::Scene& scene_;
  Globals& g_;
  const ModeRules& rules_;
  engine::Group* blockGroup_;
  float fixedBlockScale_;
  bool ended_ = false;
};

}  // namespace dolve
