#pragma once
/// The static half of the board that the three game screens share: the 6 x 7 grid inside
/// blockGroup, the block record, the random colour, making a block and popping blocks in.
/// The board is the ordered list of blockGroup's children; there is no other grid.

#include <functional>
#include <string>

#include "app/globals.h"
#include "app/modes.h"
#include "board/colors.h"
#include "engine/scene.h"

namespace dolve {

/// The game fields a block carries.
struct Block : engine::UserData {
  std::string name;       ///< the cell: column digit then row digit ("35")
  int col = 0, row = 0;
  std::string colorname;
  float xStart = 0, yStart = 0;  ///< where a touch picked the block up
  bool picked = false;           ///< xStart and yStart are set

  void describe(nlohmann::json& fields) const override;
};

/// The cell name of (col, row): "35" for column 3, row 5.
std::string cellName(int col, int row);

class Board {
 public:
  /// Makes the empty board layer inside parent, placed so that the grid is centred
  /// horizontally and stands 20 units above the middle of the screen.
  Board(engine::Scene& scene, Globals& globals, const ModeRules& rules, engine::Group& parent);

  /// A random colour, each of the six equally likely.
  ColorPair newColor();
  /// The pair of one of the six colour names.
  ColorPair setColor(const std::string& colorname) const { return colorNamed(colorname); }
  /// Makes a hidden block of a random colour for cell (col, row) at (x, y) and appends it.
  engine::DisplayObject& addBlock(int col, int row, float x, float y);
  /// Makes a block object of a given colour (an image, or in speed mode the touch square with
  /// the image), not yet added to the board's cells' bookkeeping beyond its fields.
  engine::DisplayObject& makeBlock(const ColorPair& color, int col, int row, float x, float y);
  /// Pops in every hidden block and makes the board ready.
  void showBlocks();

  /// The layer holding every block and nothing else.
  engine::Group& blockGroup() const { return *blockGroup_; }
  /// The block fields of a board object (null for anything else).
  static Block* blockOf(engine::DisplayObject& object) { return object.data<Block>(); }
  /// The picture of a block: the block itself, or the image inside a speed-mode block.
  static engine::DisplayObject& imageOf(engine::DisplayObject& block);
  /// The scale of a whole block: blockSize(), or in speed mode the value taken at create.
  float blockScale() const;

  bool boardReady = true;  ///< the board accepts a new touch
  bool firstShow = true;   ///< the first showBlocks has not run yet
  /// Tells whether the round still runs (the bloop of a refill plays only then).
  std::function<bool()> roundRunning = [] { return true; };
  /// The touch handler attached to every block.
  std::function<void(const engine::TouchEvent&)> blockListener;
  /// Speed mode: the shrink factor of every block image.
  float imageScale = 1;

 private:
  engine::Scene& scene_;
  Globals& g_;
  const ModeRules& rules_;
  engine::Group* blockGroup_;
  float fixedBlockScale_;
};

}  // namespace dolve
