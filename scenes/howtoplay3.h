#pragma once
/// The tutorial's third screen ("howtoplay3"): the two power-ups, presented; a touch anywhere
/// goes on.

#include <vector>

#include "scenes/tutorial.h"

namespace dolve {

class HowToPlay3 : public TutorialScreen {
 public:
  HowToPlay3(engine::Engine& engine, Globals& globals);

 private:
  void build() override;
  void slidIn() override;
  void laidOut(engine::Size before) override;
  /// Places the power-ups' rows and the hint for the size now.
  void placeRows();

  /// A power-up's row: its title and text right of its picture with the stock count on it.
  struct Row {
    engine::Text* title;
    engine::Text* text;
    engine::Sprite* picture;
    engine::Text* count;
  };
  std::vector<Row> rows_;
  engine::Text* hint_ = nullptr;
};

}  // namespace dolve
