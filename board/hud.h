#pragma once
/// The heads-up display of a game screen: the budget on the left (a number with its label to
/// its right) and the score on the right (a label with its number against the right edge).
/// Every change of a number places its label again by the number's new width.

#include <string>

#include "app/globals.h"
#include "app/modes.h"
#include "engine/display.h"

namespace dolve {

class Hud {
 public:
  /// Builds both displays inside topGroup with the mode's labels and first values.
  Hud(engine::Group& topGroup, const Globals& g, const ModeRules& rules, const std::string& budget,
      const std::string& score);

  /// Shows a new budget number (moves left, seconds, level) and places it.
  void setBudget(const std::string& number);
  /// Changes the budget label ("MOVE LEFT" / "MOVES LEFT").
  void setBudgetLabel(const std::string& label);
  /// Shows a new score (or level progress) and places it.
  void setScore(const std::string& text);
  /// The screen is now w units wide: the score keeps to the right edge.
  void resize(float w) {
    w_ = w;
    placeScore();
  }

  engine::Text& budgetNumber() const { return *budgetNumber_; }
  engine::Text& budgetLabel() const { return *budgetLabel_; }
  engine::Text& scoreNumber() const { return *scoreNumber_; }
  engine::Text& scoreLabel() const { return *scoreLabel_; }

  /// Where the numbers stand vertically inside topGroup.
  static constexpr float numberY = 58;

 private:
  void placeBudget();
  void placeScore();

  float w_;
  engine::Text* budgetNumber_;
  engine::Text* budgetLabel_;
  engine::Text* scoreNumber_;
  engine::Text* scoreLabel_;
};

/// A floating gain ("+5"): rises 40 units in 500 ms and fades out in 1000 ms, then goes.
void showGain(engine::Engine& engine, const Globals& g, engine::Group& parent, const std::string& text, float x,
              float y);

}  // namespace dolve
