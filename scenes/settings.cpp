#include "scenes/settings.h"

#include "app/config.h"
#include "engine/engine.h"

namespace dolve {

namespace {
const char* onOff(bool on) { return on ? "ON" : "OFF"; }
}  // namespace

Settings::Settings(engine::Engine& engine, Globals& globals)
    : StandardScene(engine, globals, "SETTINGS", CloseScene::Leave) {}

void Settings::build() {
  g_.achievementQueue.clear();

  // The content layer's top stands at h / 2 - 300: the first label's top is there, and each
  // line below is placed by its centre, 80 units from a label to its switch and 100 from a
  // switch to the next label.
  engine::Group& center = screen().centerGroup();
  center.y = g_.h / 2 - 300;
  engine::TextStyle label{g_.copyFontFace, g_.copyFontSize, 0, engine::TextStyle::Align::Center};
  engine::TextStyle value{g_.subtitleFontFace, g_.subtitleFontSize, 0, engine::TextStyle::Align::Center};
  float y = 0;
  auto addSetting = [&](const char* name, bool on, void (Settings::*flip)()) {
    engine::Text& heading = center.addText(name, label, g_.copyFontColor);
    if (y == 0) y = heading.size().height / 2;
    heading.setPosition(g_.w / 2, y);
    y += 80;
    engine::Text& control = center.addText(onOff(on), value);
    control.setPosition(g_.w / 2, y);
    y += 100;
    // The text itself is the switch: no click, no tint; it acts when a touch ends on it.
    control.onTouch = [this, flip](const engine::TouchEvent& e) {
      if (e.phase == engine::TouchEvent::Phase::Ended && !leaving()) (this->*flip)();
    };
    return &control;
  };
  sound_ = addSetting("SOUND", g_.soundEnabled, &Settings::switchSound);
  vibration_ = addSetting("VIBRATION", g_.vibrateEnabled, &Settings::switchVibration);

  addMenuButton();
  addButton("HOW TO PLAY", "button_normal.png", "button_over.png", -100, [this] { leaveTo("howtoplay1"); });
  addButton("RATE", "button_normal.png", "button_over.png", -200, [this] { rate(); });
}

void Settings::switchSound() {
  bool on = !g_.records.soundEnabled;
  g_.setSoundEnabled(on);
  sound_->setText(onOff(on));
  if (on) g_.play(engine(), g_.clickSound);
  g_.saveRecords();
}

void Settings::switchVibration() {
  bool on = !g_.records.vibrateEnabled;
  g_.setVibrateEnabled(on);
  vibration_->setText(onOff(on));
  if (on) engine().vibrate();
  g_.saveRecords();
}

void Settings::rate() { engine().openUrl(storePage(engine().platform())); }

}  // namespace dolve
