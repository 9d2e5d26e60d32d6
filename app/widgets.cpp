/*
 * Builds the buttons, slides and press looks that screens share, and runs a screen's exit. Leaving
 * turns on one flag, which slideOut() sets and nothing clears; leave() and leaveTo() pass through
 * it, and the handlers it hands out test it at each event. Those handlers hold references to the
 * globals and to the Leaving itself, so both must outlive the controls and keys that use them.
 */
#include "app/widgets.h"

#include "engine/engine.h"

namespace dolve {

engine::Button& standardButton(engine::Engine& engine, const Globals& g, engine::Group& parent,
                               const std::string& label, const std::string& normalImage,
                               const std::string& pressedImage,
                               std::function<void(const engine::TouchEvent&)> onEvent) {
  engine::ButtonDef def;
  def.normalImage = normalImage;
  def.pressedImage = pressedImage;
  def.width = g.theme.buttonW;
  def.height = g.theme.buttonH;
  def.label = label;
  def.labelStyle = {g.theme.buttonFontFace, g.theme.buttonFontSize, 0, engine::TextStyle::Align::Center};
  def.labelColor = g.theme.buttonFontColor;
  def.labelPressedColor = g.theme.buttonOverColor;
  def.onEvent = std::move(onEvent);
  return engine::Button::add(parent, engine, std::move(def));
}

std::function<void(const engine::TouchEvent&)> clickThenAct(engine::Engine& engine, const Globals& g,
                                                            std::function<void()> act) {
  // Any phase but Began runs act, so this handler must be given presses and releases only.
  return [&engine, &g, act = std::move(act)](const engine::TouchEvent& e) {
    if (e.phase == engine::TouchEvent::Phase::Began)
      g.play(engine, g.clickSound);
    else
      act();
  };
}

// With top 100 and a text 40 high the centre goes to 120. The height is read once, so a text whose
// size changes later must be placed again.
void placeTop(engine::Text& text, float x, float top) { text.setPosition(x, top + text.size().height / 2); }

void slideTo(engine::Engine& engine, engine::DisplayObject& layer, std::optional<float> x, std::optional<float> y) {
  // These 500 ms have to stay under leaveDelayMs, or the next scene would open before the slide
  // ends.
  engine::TweenDef def = engine::TweenDef().over(500).ease(engine::Easing::OutExpo);
  def.x = x, def.y = y;
  engine.tweens().to(layer, def);
}

bool Leaving::slideOut() {
  if (leaving_) return false;
  // Set before the slide starts, so a call that comes back here from slideOut_ is refused.
  leaving_ = true;
  slideOut_();
  return true;
}

void Leaving::leave(std::function<void()> then) {
  // When the exit is already taken, then is dropped, not kept for later.
  if (slideOut()) scene_.after(leaveDelayMs, std::move(then));
}

void Leaving::leaveTo(const std::string& scene) {
  if (leaving_) return;
  engine::Engine& engine = scene_.engine();
  // Asked before the flag is set, so after an unknown name the controls still act and another
  // leave can succeed.
  if (!engine.scenes().has(scene)) {
    engine.scenes().open(scene);  // says so on standard error; the screen stays
    return;
  }
  // The name is copied because the caller's string may be gone when the timer fires.
  leave([&engine, scene] { engine.scenes().open(scene); });
}

std::function<void(const engine::TouchEvent&)> Leaving::pressThenRelease(const Globals& g,
                                                                         std::function<void()> act) const {
  // The flag is read at each event, so a release that comes after the exit has begun does nothing,
  // even if its press was heard.
  return [this, press = clickThenAct(scene_.engine(), g, std::move(act))](const engine::TouchEvent& e) {
    if (!leaving_) press(e);
  };
}

std::function<void(const engine::TouchEvent&)> Leaving::pressThenRelease(const Globals& g,
                                                                         std::function<void(bool pressed)> look,
                                                                         std::function<void()> act) const {
  return [this, &g, look = std::move(look), act = std::move(act)](const engine::TouchEvent& e) {
    if (leaving_) return;
    switch (e.phase) {
      case engine::TouchEvent::Phase::Began:
        look(true);
        g.play(scene_.engine(), g.clickSound);
        break;
      case engine::TouchEvent::Phase::Cancelled:
        look(false);
        break;
      case engine::TouchEvent::Phase::Ended:
        // The look is restored first, as act may start the exit.
        look(false);
        act();
        break;
      case engine::TouchEvent::Phase::Moved:
        break;
    }
  };
}

void Leaving::backKeyLeavesTo(const Globals& g, std::string scene) {
  scene_.onKey([this, &g, scene = std::move(scene)](const engine::KeyEvent& e) {
    if (!engine::isBack(e)) return false;
    // leaveTo() would refuse a second exit by itself; this test also keeps a repeated key from
    // clicking again.
    if (!leaving_) {
      g.play(scene_.engine(), g.clickSound);
      leaveTo(scene);
    }
    return true;
  });
}

void showPressed(engine::DisplayObject& control, bool pressed) {
  float grey = pressed ? 0.8f : 1.0f;
  control.setTint(grey, grey, grey);
}

void unpressWhenTouchEnds(engine::Engine& engine, engine::DisplayObject& control) {
  engine::DisplayObject* self = &control;  // the handler goes with the control
  // After a release over the control its own handler may have restored the look already; setting
  // white twice changes nothing.
  engine.touches().addScreenHandler(control, [self](const engine::TouchEvent& e) {
    if (e.phase == engine::TouchEvent::Phase::Ended || e.phase == engine::TouchEvent::Phase::Cancelled)
      showPressed(*self, false);
  });
}

}  // namespace dolve
