/*
 * Stacks two images and a text in one group and swaps which image is visible. One touch passes
 * through two handlers: onTouch catches its start and sets tracking_, then a screen-wide handler
 * follows it while tracking_ holds. Both report through the same onEvent.
 */
#include "engine/button.h"

#include "engine/engine.h"

namespace engine {

Button::Button(Stage& stage, ButtonDef def) : Group(stage), def_(std::move(def)) {
  focusable = true;
  normal_ = &addImage(def_.normalImage, def_.width, def_.height);
  pressedImage_ = &addImage(def_.pressedImage, def_.width, def_.height);
  pressedImage_->visible = false;
  label_ = &addText(def_.label, def_.labelStyle, def_.labelColor);
}

Button& Button::add(Group& parent, Engine& engine, ButtonDef def) {
  Button& b = parent.add(std::make_unique<Button>(parent.stage(), std::move(def)));
  b.onTouch = [&b](const TouchEvent& e) {
    if (e.phase != TouchEvent::Phase::Began) return;
    b.tracking_ = true;
    b.setPressedLook(true);
    if (b.def_.onEvent) b.def_.onEvent(e);
  };
  // The rest of the touch may happen anywhere on the screen, so follow it screen-wide.
  Ref<Button> self(b);
  engine.touches().addScreenHandler(b, [self](const TouchEvent& e) {
    Button* held = self.get();
    if (!held || !held->tracking_ || e.phase == TouchEvent::Phase::Began) return;
    bool over = held->over(e.x, e.y) && visibleOnScreen(*held);
    if (e.phase == TouchEvent::Phase::Moved) {
      // Sliding off drops only the look; tracking_ stays set, so sliding back on presses the
      // button again.
      held->setPressedLook(over);
      return;
    }
    // State is cleared before onEvent runs, so a handler that removes the button leaves nothing to
    // tidy afterwards.
    held->tracking_ = false;
    held->setPressedLook(false);
    if (e.phase == TouchEvent::Phase::Ended && over && held->def_.onEvent) {
      TouchEvent released = e;
      released.target = held;
      held->def_.onEvent(released);
    }
  });
  return b;
}

void Button::setPressedLook(bool on) {
  pressedLook_ = on;
  normal_->visible = !on;
  pressedImage_->visible = on;
  label_->color = on ? def_.labelPressedColor : def_.labelColor;
}

bool Button::over(float px, float py) const {
  Placement p = placementOf(*this);
  Box b = box();
  double x1 = p.tx + p.sx * b.minX, x2 = p.tx + p.sx * b.maxX;
  // A negative scale swaps the edges, hence the min and max: centre 100, width 40, scale -1 gives
  // x1 = 120, x2 = 80.
  double y1 = p.ty + p.sy * b.minY, y2 = p.ty + p.sy * b.maxY;
  return px >= std::min(x1, x2) && px <= std::max(x1, x2) && py >= std::min(y1, y2) && py <= std::max(y1, y2);
}

}  // namespace engine
