/*
 * Places a budget display on the left and a score display on the right, and floats short-lived
 * gain labels. Each setter changes the text first and then repeats the placement, because
 * positions derive from the measured widths. The texts are added to the given group and the
 * display keeps only plain pointers, so they must outlive its use.
 */
#include "board/hud.h"

#include "engine/engine.h"

namespace dolve {

namespace {
constexpr float labelGap = 10;     // between a number and its label
constexpr float rightMargin = 22;  // between the score number and the right edge
constexpr float labelDrop = 8;     // the smaller labels sit on the numbers' baseline
}  // namespace

Hud::Hud(engine::Group& top, const Globals& g, const ModeRules& rules, const std::string& budget,
         const std::string& score)
    : w_(g.w) {
  engine::TextStyle number{g.theme.gameScoreFont, 48, 0, engine::TextStyle::Align::Center};
  engine::TextStyle label{g.theme.gameLabelFont, 24, 0, engine::TextStyle::Align::Center};
  budgetNumber_ = &top.addText(budget, number);
  budgetLabel_ = &top.addText(rules.budgetLabel, label);
  scoreNumber_ = &top.addText(score, number);
  scoreLabel_ = &top.addText(rules.scoreLabel, label);
  placeBudget();
  placeScore();
}

void Hud::placeBudget() {
  // The number is nudged right as it grows so it keeps clear of the left edge.
  std::size_t chars = budgetNumber_->text().size();
  budgetNumber_->x = chars >= 3 ? 58.0f : chars == 2 ? 50.0f : 40.0f;
  budgetNumber_->y = numberY;
  // Positions are centres, hence the half widths: a number 60 wide at x 50 and a label 80 wide
  // give 50 + 30 + 10 + 40 = 130.
  budgetLabel_->x = budgetNumber_->x + budgetNumber_->size().width / 2 + labelGap + budgetLabel_->size().width / 2;
  budgetLabel_->y = numberY + labelDrop;
}

void Hud::placeScore() {
  // The right edge stays fixed, so a longer score grows leftwards and pushes its label along.
  scoreNumber_->x = w_ - rightMargin - scoreNumber_->size().width / 2;
  scoreNumber_->y = numberY;
  scoreLabel_->x = scoreNumber_->x - scoreNumber_->size().width / 2 - labelGap - scoreLabel_->size().width / 2;
  scoreLabel_->y = numberY + labelDrop;
}

void Hud::setBudget(const std::string& number) {
  budgetNumber_->setText(number);
  placeBudget();
}

void Hud::setBudgetLabel(const std::string& label) {
  budgetLabel_->setText(label);
  placeBudget();
}

void Hud::setScore(const std::string& text) {
  scoreNumber_->setText(text);
  placeScore();
}

void showGain(engine::Engine& engine, const Globals& g, engine::Group& parent, const std::string& text, float x,
              float y) {
  engine::Text& label = parent.addText(text, {g.theme.gameScoreFont, 48, 0, engine::TextStyle::Align::Center});
  label.setPosition(x, y);
  auto& tweens = engine.tweens();
  tweens.to(label, engine::TweenDef().toY(y - 40).over(500).ease(engine::Easing::OutExpo));
  engine::Ref<engine::Text> ref(label);
  // The removal hangs on the fade, the longer of the two tweens. It runs after this call has
  // returned, so it goes through a Ref and does nothing if the label is already gone.
  tweens.to(label, engine::TweenDef().toAlpha(0).over(1000).ease(engine::Easing::OutExpo).then([ref] {
    if (auto* l = ref.get()) l->removeSelf();
  }));
}

}  // namespace dolve
