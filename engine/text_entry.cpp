/*
 * Builds a modal-style panel of drawn keys and lets taps and the desktop keyboard edit one shared
 * entry. Both inputs go through the same helpers, so the length limit and the shown text stay in
 * step. OK and CANCEL meet in one closing step, which shuts the panel and hands over the result
 * through the clock, after the current input has been dealt with.
 */
#include "engine/text_entry.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/engine.h"

namespace engine {

namespace {

// Shared by the key handlers and the delayed callback, so it outlives openTextEntry and can
// outlive the panel; hence field and panel are tested before use.
struct Entry {
  TextEntryDef def;
  std::string text;
  Ref<Text> field;
  Ref<Group> panel;
  bool finished = false;
};

// A tap on a drawn control: it ends on the control and moved little.
bool tapped(const TouchEvent& e) {
  return e.phase == TouchEvent::Phase::Ended && std::abs(e.x - e.xStart) < 20 && std::abs(e.y - e.yStart) < 20;
}

// The underscore marks room for more: with maxLength 3, "AB" shows as "AB_" and "ABC" as it is.
void show(Entry& s) {
  if (s.field) s.field->setText(s.text + (s.text.size() < s.def.maxLength ? "_" : ""));
}

void type(Entry& s, char c) {
  if (s.text.size() >= s.def.maxLength) return;
  s.text += c;
  show(s);
}

void finish(Engine& engine, const std::shared_ptr<Entry>& s, Tie owner, bool ok) {
  if (s->finished) return;
  // Set before the panel closes, so a second OK or CANCEL cannot call done twice.
  s->finished = true;
  std::optional<std::string> result;
  if (ok) result = s->text;
  if (s->panel) engine.popups().closePanel(s->panel.get());
  // After this touch or key has been delivered, and only while the asker lives.
  engine.clock().after(0, owner, [s, result] {
    if (s->def.done) s->def.done(result);
  });
}

}  // namespace

void openTextEntry(Engine& engine, Tie owner, TextEntryDef def) {
  auto s = std::make_shared<Entry>();
  // Cut to the limit before def is moved from on the next line; from there on only d is read.
  s->text = def.text.substr(0, def.maxLength);
  s->def = std::move(def);
  const TextEntryDef& d = s->def;
  float w = engine.w(), h = engine.h();
  Group& panel = engine.popups().panel(owner);
  s->panel = Ref<Group>(panel);
  panel.addRect(w, h, d.background).setPosition(w / 2, h / 2);

  const float margin = 24;
  float y = 70;
  panel.addText(d.title, {d.titleFont, 36, 0, TextStyle::Align::Center}, d.ink).setPosition(w / 2, y);
  y += 80;
  panel.addRect(w - 2 * margin, 70, d.key).setPosition(w / 2, y);
  Text& field = panel.addText("", {d.bodyFont, 32, 0, TextStyle::Align::Center}, d.ink);
  field.setPosition(w / 2, y);
  s->field = Ref<Text>(field);
  show(*s);
  y += 70;

  // The keys, as many to a row as fit at 64 units or more.
  std::vector<std::string> labels;
  for (char c : d.keys) labels.emplace_back(1, c);
  // Kept between 5 and 10, so on a narrow screen keys get smaller than 64. With w = 640, 592 / 64
  // gives 9 to a row, each 65.8 wide.
  int perRow = std::max(5, std::min(10, static_cast<int>((w - 2 * margin) / 64)));
  float keyW = (w - 2 * margin) / static_cast<float>(perRow), keyH = 72;
  auto addKey = [&](const std::string& label, float cx, float cy, float kw, std::function<void()> act) {
    Group& k = panel.addGroup();
    k.setPosition(cx, cy);
    k.addRect(kw - 8, keyH - 8, d.key);
    k.addText(label, {d.bodyFont, label.size() == 1 ? 30.0f : 22.0f, 0, TextStyle::Align::Center}, d.ink);
    k.onTouch = [act = std::move(act)](const TouchEvent& e) {
      if (tapped(e)) act();
    };
  };
  for (std::size_t i = 0; i < labels.size(); ++i) {
    int col = static_cast<int>(i) % perRow, row = static_cast<int>(i) / perRow;
    char c = labels[i][0];
    addKey(labels[i], margin + keyW * (static_cast<float>(col) + 0.5f), y + keyH * (static_cast<float>(row) + 0.5f),
           keyW, [s, c] { type(*s, c); });
  }
  // Rounded up so a part-filled last row keeps its height: 36 keys at 9 to a row take 4 rows, 37
  // take 5.
  y += keyH * std::ceil(static_cast<float>(labels.size()) / static_cast<float>(perRow));
  float third = (w - 2 * margin) / 3;
  std::vector<std::pair<std::string, std::function<void()>>> specials;
  if (d.space) specials.push_back({"SPACE", [s] { type(*s, ' '); }});
  specials.push_back({"DELETE", [s] {
                        if (!s->text.empty()) s->text.pop_back();
                        show(*s);
                      }});
  // Slots fill from the left, so without SPACE, DELETE takes the first third.
  for (std::size_t i = 0; i < specials.size(); ++i)
    addKey(specials[i].first, margin + third * (static_cast<float>(i) + 0.5f), y + keyH / 2, third, specials[i].second);
  y += keyH + 20;
  float half = (w - 2 * margin) / 2;
  addKey("CANCEL", margin + half * 0.5f, y + keyH / 2, half, [&engine, s, owner] { finish(engine, s, owner, false); });
  addKey("OK", margin + half * 1.5f, y + keyH / 2, half, [&engine, s, owner] { finish(engine, s, owner, true); });

  // The desktop's keyboard types too; Enter is OK, Escape CANCEL.
  engine.keys().add(panel, [&engine, s, owner](const KeyEvent& e) {
    if (isBack(e)) {
      finish(engine, s, owner, false);
    } else if (e.key == Key::Enter) {
      finish(engine, s, owner, true);
    } else if (e.key == Key::Backspace) {
      if (!s->text.empty()) s->text.pop_back();
      show(*s);
    } else if (e.key == Key::Space && s->def.space) {
      type(*s, ' ');
    } else {
      std::string name = keyName(e.key);
      // Keys whose name is not a single character are reported as unhandled.
      if (name.size() != 1) return false;
      char c = name[0];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      // A character that is not offered is swallowed: it types nothing, yet counts as handled.
      if (s->def.keys.find(c) == std::string::npos) return true;
      type(*s, c);
    }
    return true;
  });
}

}  // namespace engine
