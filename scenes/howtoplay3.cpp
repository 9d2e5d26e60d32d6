#include "scenes/howtoplay3.h"

#include <algorithm>

#include "app/widgets.h"
#include "engine/engine.h"

namespace dolve {

namespace {

struct PowerUpRow {
  const char* title;
  const char* text;
  const char* sheet;  ///< the game's power-up button; its first frame is the available look
};

const PowerUpRow powerUpRows[] = {
    {"EXTEND", "Adds 5 moves or 10 seconds to your round. Use once per round.", "powerup_extend.png"},
    {"PAINT", "Changes the color of a single block. Uses one move.", "powerup_paint.png"},
};

constexpr float textWidth = 300;
constexpr float textBelowTitle = 50;  // from the title's centre to the top of its text
constexpr float rowBelowText = 220;   // from the top of one row's text to the next title
constexpr float hintBelowText = 50;   // from the bottom of the last text to the hint

}  // namespace

HowToPlay3::HowToPlay3(engine::Engine& engine, Globals& globals)
    : TutorialScreen(engine, globals, {-300, globals.h / 2 - 360, globals.h + 500, globals.h / 2 - 160}) {}

void HowToPlay3::build() {
  addExplanation("Use power-ups to extend your game and create bigger combos worth more points. ", 15);

  engine::Group& rows = lower();
  for (const PowerUpRow& row : powerUpRows) {
    Row made;
    made.title = &rows.addText(
        row.title, {g_.theme.subtitleFontFace, g_.theme.subtitleFontSize, 0, engine::TextStyle::Align::Left});
    made.text = &rows.addText(row.text,
                              {g_.theme.copyFontFace, g_.theme.copyFontSize, textWidth, engine::TextStyle::Align::Left},
                              g_.theme.copyFontColor);
    made.picture = &rows.addSprite(row.sheet, 135, 72, 2);
    made.count = &rows.addText("1", {g_.theme.countFont, 26, 0, engine::TextStyle::Align::Center});
    rows_.push_back(made);
  }
  hint_ = &rows.addText("Tap anywhere to continue.", {g_.theme.copyFontFace, g_.theme.copyFontSize, g_.theme.copyW,
                                                      engine::TextStyle::Align::Center});
  placeRows();
}

void HowToPlay3::placeRows() {
  // The picture's centre; on a narrow phone it keeps 15 units clear of the left edge, as the
  // text does of the right one.
  float pictureX = std::max(g_.w / 2 - 150, 15 + 67.5f);
  float textLeft = pictureX + 67.5f + 20;  // 20 units right of the picture
  // A narrow phone narrows the text, keeping it 15 units clear of the right edge.
  float width = std::min(textWidth, g_.w - 15 - textLeft);
  float titleY = 0;
  for (const Row& row : rows_) {
    row.title->setPosition(textLeft + row.title->size().width / 2, titleY);
    row.text->setWrapWidth(width);
    placeTop(*row.text, textLeft + width / 2, titleY + textBelowTitle);
    // The picture stands level with the title and its text.
    row.picture->setPosition(pictureX, titleY + textBelowTitle / 2);
    row.count->setPosition(pictureX - 67.5f + 85 + row.count->size().width / 2, row.picture->y);
    titleY = row.text->y - row.text->size().height / 2 + rowBelowText;
  }
  const engine::Text& last = *rows_.back().text;
  hint_->setWrapWidth(g_.theme.copyW);
  placeTop(*hint_, g_.w / 2, last.y + last.size().height / 2 + hintBelowText);
}

void HowToPlay3::laidOut(engine::Size) { placeRows(); }

void HowToPlay3::slidIn() {
  onScreenTouch([this](const engine::TouchEvent& e) {
    if (e.phase == engine::TouchEvent::Phase::Ended) endScene("howtoplay4");
  });
  // Enter or Space is a tap anywhere.
  onKey([this](const engine::KeyEvent& e) {
    if ((e.key != engine::Key::Enter && e.key != engine::Key::Space) || e.ctrl || e.alt) return false;
    engine::keyTap(engine().touches(), g_.w / 2, g_.h / 2, e.time);
    return true;
  });
}

}  // namespace dolve
