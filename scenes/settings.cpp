#include "scenes/settings.h"

#include "app/config.h"
#include "engine/engine.h"
#include "engine/text_entry.h"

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
  engine::TextStyle label{g_.theme.copyFontFace, g_.theme.copyFontSize, 0, engine::TextStyle::Align::Center};
  engine::TextStyle value{g_.theme.subtitleFontFace, g_.theme.subtitleFontSize, 0, engine::TextStyle::Align::Center};
  float y = 0;
  // With shared leaderboards two more lines follow (the name, another device): the two
  // switches then share a line, in two columns, and every line stands closer.
  bool account = engine().services().shared();
  const float toControl = account ? 56 : 80, toNext = account ? 76 : 100;
  const float left = account ? g_.w / 4 : g_.w / 2, right = account ? g_.w * 3 / 4 : g_.w / 2;
  auto addHeading = [&](const char* name, float x) {
    engine::Text& heading = center.addText(name, label, g_.theme.copyFontColor);
    if (y == 0) y = heading.size().height / 2;
    heading.setPosition(x, y);
    if (x != g_.w / 2) columns_.emplace_back(&heading, x < g_.w / 2 ? -1.0f : 1.0f);
  };
  // The text itself is the control: no click, no tint; it acts when a touch ends on it.
  auto addControl = [&](const std::string& text, engine::TextStyle style, float x, void (Settings::*act)()) {
    engine::Text& control = center.addText(text, style);
    control.setPosition(x, y);
    if (x != g_.w / 2) columns_.emplace_back(&control, x < g_.w / 2 ? -1.0f : 1.0f);
    control.focusable = true;
    control.onTouch = [this, act](const engine::TouchEvent& e) {
      if (e.phase == engine::TouchEvent::Phase::Ended && !leaving()) (this->*act)();
    };
    return &control;
  };
  if (account) {
    addHeading("SOUND", left);
    addHeading("VIBRATION", right);
    y += toControl;
    sound_ = addControl(onOff(g_.soundEnabled), value, left, &Settings::switchSound);
    vibration_ = addControl(onOff(g_.vibrateEnabled), value, right, &Settings::switchVibration);
    y += toNext;
  } else {
    addHeading("SOUND", left);
    y += toControl;
    sound_ = addControl(onOff(g_.soundEnabled), value, left, &Settings::switchSound);
    y += toNext;
    addHeading("VIBRATION", right);
    y += toControl;
    vibration_ = addControl(onOff(g_.vibrateEnabled), value, right, &Settings::switchVibration);
    y += toNext;
  }
  if (account) {
    // The name other players see, and the codes that take the account to another device.
    engine::TextStyle small = value;
    small.size = value.size * 0.7f;
    addHeading("NAME", g_.w / 2);
    y += toControl;
    name_ = addControl("", small, g_.w / 2, &Settings::changeName);
    showName(engine().services().playerName());
    // The account's answer may come after the screen opened (the first launch, a server back).
    engine().services().onChange(tie(), [this] { showName(engine().services().playerName()); });
    y += toNext;
    addHeading("ANOTHER DEVICE", g_.w / 2);
    y += toControl;
    addControl("GET CODE", small, left, &Settings::showTransferCode);
    addControl("ENTER CODE", small, right, &Settings::enterTransferCode);
  }

  onResize([this](engine::Size before) {
    float spread = (g_.w - before.width) / 4;
    for (auto [item, side] : columns_) item->x += side * spread;
    showName(engine().services().playerName());
  });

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

engine::TextEntryDef Settings::entry(const std::string& title) const {
  engine::TextEntryDef d;
  d.title = title;
  d.titleFont = g_.theme.titleFontFace;
  d.bodyFont = g_.theme.copyFontFace;
  d.key = g_.theme.titleBarColor;
  d.dimText = g_.theme.copyFontColor;
  return d;
}

void Settings::showName(const std::string& name) {
  // A long name of wide letters is cut at a letter rather than run past the screen's edges.
  if (name_) engine::fitText(*name_, name, g_.w - 80);
}

void Settings::changeName() {
  engine::TextEntryDef d = entry("YOUR NAME");
  d.text = engine().services().playerName();
  // As people write names: the server takes any letters, digits, punctuation and spaces but
  // these, which could read as markup.
  const std::string markup = "<>&";
  d.maxLength = 20;
  d.pages = engine::nameKeyPages(markup);
  d.anyText = true;
  d.refused = markup;
  d.done = [this](std::optional<std::string> name) {
    if (!name) return;
    engine().services().rename(*name, tie(), [this](bool ok, const std::string& text) {
      if (ok) showName(text);
      if (!ok) engine().popups().alert(tie(), "Name Not Changed", text, {"OK"});
    });
  };
  engine::openTextEntry(engine(), tie(), std::move(d));
}

void Settings::showTransferCode() {
  engine().services().makeTransferCode(tie(), [this](bool ok, const std::string& text) {
    if (ok)
      engine().popups().alert(tie(), "Transfer Code " + text,
                              "Enter it on your other device within 10 minutes to play there with this account.",
                              {"OK"});
    else
      engine().popups().alert(tie(), "No Transfer Code", text, {"OK"});
  });
}

void Settings::enterTransferCode() {
  engine::TextEntryDef d = entry("TRANSFER CODE");
  d.pages = {{"", "ABCDEFGHJKMNPQRSTUVWXYZ23456789", ""}};  // the server's codes have no look-alikes
  d.capitals = true;
  d.maxLength = 8;
  d.space = false;
  d.done = [this](std::optional<std::string> code) {
    if (!code) return;
    engine().services().redeemTransferCode(*code, tie(), [this](bool ok, const std::string& text) {
      if (ok) showName(text);
      engine().popups().alert(tie(), ok ? "Account Moved" : "Code Not Taken",
                              ok ? "This device now plays as " + text + "." : text, {"OK"});
    });
  };
  engine::openTextEntry(engine(), tie(), std::move(d));
}

void Settings::rate() { engine().openUrl(storePage(engine().platform())); }

}  // namespace dolve
