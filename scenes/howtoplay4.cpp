/*
 * Asks the closing question of the tutorial and offers two ways on, after marking the tutorial
 * complete in the records. Both buttons share one handler, which differs only in the scene name it
 * has captured.
 */
#include "scenes/howtoplay4.h"

#include "app/widgets.h"
#include "engine/engine.h"

namespace dolve {

HowToPlay4::HowToPlay4(engine::Engine& engine, Globals& globals)
    : TutorialScreen(engine, globals, {-200, globals.h / 2 - 190, globals.h + 500, globals.h / 2 + 15}) {}

void HowToPlay4::build() {
  // Set and saved before the buttons exist, so completion does not depend on which one is tapped,
  // or on any being tapped.
  g_.records.tutorialComplete = true;
  g_.saveRecords();

  engine::Text& question = upper().addText(
      "Are you ready to play Dolve?",
      {g_.theme.titleFontFace, g_.theme.titleFontSize, 350, engine::TextStyle::Align::Center}, g_.theme.titleFontColor);
  question.setPosition(g_.w / 2, 0);

  struct Choice {
    const char* label;
    const char* normalImage;
    const char* pressedImage;
    const char* scene;
  };
  const Choice choices[] = {
      {"LET'S PLAY", "button_hot_normal.png", "button_hot_over.png", "menu"},
      {"TELL ME AGAIN", "button_normal.png", "button_over.png", "howtoplay1"},
  };
  float y = 0;
  for (const Choice& c : choices) {
    // The handler outlives build() and its local array, so it keeps its own copy of the name.
    std::string scene = c.scene;
    engine::Button& b = standardButton(engine(), g_, lower(), c.label, c.normalImage, c.pressedImage,
                                       [this, scene](const engine::TouchEvent& e) {
                                         if (leaving()) return;
                                         if (e.phase == engine::TouchEvent::Phase::Began) return play(g_.clickSound);
                                         endScene(scene);
                                       });
    b.setPosition(g_.w / 2, y);
    y += 100;
  }
}

}  // namespace dolve
