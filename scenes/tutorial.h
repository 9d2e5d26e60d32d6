#pragma once
/// What the four tutorial screens ("howtoplay1" to "howtoplay4") share: an upper layer (the
/// explanation) that comes down from above and a lower layer (the demonstration) that rises
/// from below, small scripted boards of five columns and two rows drawn like the game's, the
/// instructions that slide across one after another, the floating points and the way out.

#include <string>
#include <vector>

#include <memory>

#include "app/board_cursor.h"
#include "app/globals.h"
#include "app/widgets.h"
#include "board/grid.h"
#include "engine/scene.h"

namespace dolve {

/// The fields of a block of a scripted board.
struct TutorialBlock : engine::UserData {
  BlockColor color = BlockColor::None;  ///< dumped by its name, as "colorname"
  int col = 0, row = 0;
  void describe(nlohmann::json& fields) const override;
};

/// A block of a scripted board, as the screens list them.
struct PlacedBlock {
  const char* colorname;
  int col, row;
};

class TutorialScreen : public engine::Scene {
 public:
  /// Where the two layers wait out of view and where they rest, as heights of their origins.
  struct Places {
    float upperHidden, upperRest, lowerHidden, lowerRest;
  };

  TutorialScreen(engine::Engine& engine, Globals& globals, Places places);

  /// Builds the two layers out of view, then the screen's own content (build()).
  void create() final;
  /// 1 ms after the screen has appeared the layers slide in, and slidIn() runs.
  void didShow() final;

  engine::Group& upper() const { return *upper_; }
  engine::Group& lower() const { return *lower_; }
  /// True once endScene has started; the screen then does nothing more.
  bool leaving() const { return leaving_.leaving(); }

  /// The blocks of the board, in drawing order.
  std::vector<engine::DisplayObject*> blocks() const;
  /// The block in a cell; null for an empty one.
  engine::DisplayObject* blockAt(int col, int row) const;
  /// The board as the game's rules read it: the colour in every cell.
  Grid grid() const;
  /// The board as rows of letters, top row first ("." for an empty cell): "." "G" "G" "Y" ".".
  std::vector<std::string> boardRows() const;
  /// The layer of the blocks, inside the lower one, placed so that column 2 is on the centre line.
  engine::Group& boardGroup() const { return *board_; }
  /// Where a cell's centre is in the board's layer.
  float cellX(int col) const;
  float cellY(int row) const;

  /// The keyboard's cursor over the board; null on a screen without blocks.
  BoardCursor* cursor() const { return cursor_.get(); }

  /// The instruction on display: its position in the list.
  std::size_t instruction() const { return instruction_; }
  const std::vector<engine::Text*>& instructions() const { return instructions_; }

 protected:
  /// The screen's own content, put into upper() and lower().
  virtual void build() = 0;
  /// Runs with the slide-in; a screen registers its screen-wide handlers here.
  virtual void slidIn() {}
  /// Runs once the screen has been laid out again after a resize from before, for what a
  /// screen places otherwise than centred across.
  virtual void laidOut(engine::Size before) { (void)before; }

  /// The explanation at the top, centred on the upper layer's origin, wrapped to the copy
  /// width less narrower.
  engine::Text& addExplanation(const std::string& text, float narrower = 0);
  /// A block of a colour in a cell of the board, at full block size; its touches go to
  /// blockTouched.
  engine::Image& addBlock(const PlacedBlock& placed);
  /// Hears every touch phase on a block of the board.
  virtual void blockTouched(engine::DisplayObject&, const engine::TouchEvent&) {}
  /// The instructions in order; the first is shown, the others wait off to the right.
  void addInstructions(const std::vector<std::string>& texts);
  /// Slides the instruction on display out to the left and the next one in.
  void nextInstruction();
  /// Removes the group at a cell, as a tap in the game does: every block joined to it through
  /// neighbours of its colour.
  void clearGroupAt(Cell cell);
  /// The collapse of the game: every block that has lost the block below it drops into the
  /// empty cell with a bounce (350 ms).
  void dropBlocks();
  /// Shows rising, fading points ("+3") above the middle of the screen.
  void floatScore(const std::string& text);
  /// A touch began on the block: 80 % grey until that touch ends, wherever it ends.
  void pressBlock(engine::DisplayObject& block);
  /// The fields of a board block; null for anything else.
  static TutorialBlock* blockOf(engine::DisplayObject& o) { return o.data<TutorialBlock>(); }
  /// Plays a sound if sound is on.
  void play(const engine::Sound& sound) { g_.play(engine(), sound); }
  /// Slides the layers back out of view and opens the scene 510 ms later; once only.
  void endScene(const std::string& scene) { leaving_.leaveTo(scene); }

  Globals& g_;

 private:
  /// A replay's way out: SKIP in the top corner and Escape, both to the menu.
  void addSkip();
  /// Lays the screen out again after a resize from before: what the layers hold is centred
  /// across, their rests stand from the middle and the lower one's hidden place from the bottom.
  void layOut(engine::Size before);

  Places places_;
  engine::Group* upper_ = nullptr;
  engine::Group* lower_ = nullptr;
  engine::Group* board_ = nullptr;
  float boardSpacing_ = 0;  ///< between the board's cells, as it was laid out
  engine::Ref<engine::DisplayObject> pressed_;
  std::unique_ptr<BoardCursor> cursor_;
  std::vector<engine::Text*> instructions_;
  std::size_t instruction_ = 0;
  void slideOut();

  Leaving leaving_{*this, [this] { slideOut(); }};
};

}  // namespace dolve
