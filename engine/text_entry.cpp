/*
 * Builds a panel over the whole screen for typing a text, and hands the result to def.done. One
 * shared Entry, kept alive by the handlers that capture it, holds the text, the current page and
 * the SHIFT state. Drawn keys and the desktop's keyboard meet in type and erase, which change the
 * text and redraw the field. OK, CANCEL, Enter and the back key meet in finish, which closes the
 * panel and passes the result on through the clock.
 */
#include "engine/text_entry.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/engine.h"
#include "engine/utf8.h"

namespace engine {

namespace {

struct KeyCap {
  Ref<Text> label;
  std::string plain, shifted;
};

// pages, keys and def.pages run in parallel: index i is the same page in all three, and page must
// be a valid index into them.
struct Entry {
  TextEntryDef def;
  std::string text;
  Ref<Text> field;
  Ref<Group> panel;
  std::vector<Ref<Group>> pages;  // one grid of keys per page, only the current one shown
  std::vector<std::vector<KeyCap>> keys;
  std::size_t page = 0;
  bool shift = false;
  float fieldRoom = 0;
  bool finished = false;
};

// A tap on a drawn control: it ends on the control and moved little.
bool tapped(const TouchEvent& e) {
  return e.phase == TouchEvent::Phase::Ended && std::abs(e.x - e.xStart) < 20 && std::abs(e.y - e.yStart) < 20;
}

// The underscore is only drawn, never stored in text, and goes away when the field is full: with
// maxLength 20 it shows after 19 characters but not after 20.
void show(Entry& s) {
  // The end of a long text stays in sight: that is where the player types.
  if (s.field) fitText(*s.field.get(), s.text + (utf8::length(s.text) < s.def.maxLength ? "_" : ""), s.fieldRoom, true);
}

void type(Entry& s, const std::string& c) {
  if (utf8::length(s.text) >= s.def.maxLength) return;
  s.text += c;
  show(s);
}

void erase(Entry& s) {
  utf8::popBack(s.text);
  show(s);
}

// Relabels the current page only; a key without a shifted character keeps its plain label.
void setShift(Entry& s, bool on) {
  s.shift = on;
  for (KeyCap& k : s.keys[s.page])
    if (k.label && !k.shifted.empty()) k.label->setText(on ? k.shifted : k.plain);
}

void showPage(Entry& s, std::size_t page) {
  // SHIFT is dropped before page changes, because setShift works on the current page: the other
  // way round, the page being left would keep its capital labels.
  setShift(s, false);
  s.page = page;
  for (std::size_t i = 0; i < s.pages.size(); ++i)
    if (s.pages[i]) s.pages[i]->visible = i == page;
}

// Whether the desktop's keyboard may type c here.
bool allowed(const Entry& s, const std::string& c) {
  if (c == " ") return s.def.space;
  // A character that utf8::clean would alter is refused here, so text stays in the cleaned form it
  // started with.
  if (s.def.anyText) return s.def.refused.find(c) == std::string::npos && utf8::clean(c) == c;
  for (const KeyPage& p : s.def.pages)
    if (p.keys.find(c) != std::string::npos || p.shifted.find(c) != std::string::npos) return true;
  return false;
}

void finish(Engine& engine, const std::shared_ptr<Entry>& s, Tie owner, bool ok) {
  // The first outcome wins; a later OK or CANCEL does nothing, so done cannot be called twice.
  if (s->finished) return;
  s->finished = true;
  std::optional<std::string> result;
  // OK on an empty field gives an empty string, while CANCEL gives no value at all, so done can
  // tell them apart.
  if (ok) result = s->text;
  if (s->panel) engine.popups().closePanel(s->panel.get());
  // After this touch or key has been delivered, and only while the asker lives.
  engine.clock().after(0, owner, [s, result] {
    if (s->def.done) s->def.done(result);
  });
}

}  // namespace

std::vector<KeyPage> nameKeyPages(const std::string& refused) {
  std::string punctuation;
  for (const std::string& c : utf8::characters("0123456789.,-_'!?()+=:;/*#@%$\"[]"))
    if (refused.find(c) == std::string::npos) punctuation += c;
  return {
      {"abc", "abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {"\u00e0\u00e9\u00fc",
       "\u00e0\u00e1\u00e2\u00e4\u00e3\u00e5\u00e6\u00e7\u00e8\u00e9\u00ea\u00eb\u00ec\u00ed"
       "\u00ee\u00ef\u00f1\u00f2\u00f3\u00f4\u00f6\u00f5\u00f8\u00f9\u00fa\u00fb\u00fc\u00fd"
       "\u00df",
       "\u00c0\u00c1\u00c2\u00c4\u00c3\u00c5\u00c6\u00c7\u00c8\u00c9\u00ca\u00cb\u00cc\u00cd\u00ce\u00cf\u00d1\u00d2"
       "\u00d3\u00d4\u00d6\u00d5\u00d8\u00d9\u00da\u00db\u00dc\u00dd\u00df"},
      {"123", punctuation, ""}};
}

void openTextEntry(Engine& engine, Tie owner, TextEntryDef def) {
  auto s = std::make_shared<Entry>();
  // The text is read before def is moved from, and cleaned before it is cut to maxLength
  // characters.
  s->text = utf8::prefix(utf8::clean(def.text), def.maxLength);
  s->def = std::move(def);
  // showPage and setShift index the current page without a check, so there must be at least one,
  // even if blank.
  if (s->def.pages.empty()) s->def.pages.push_back({"", "", ""});
  const TextEntryDef& d = s->def;
  float w = engine.w(), h = engine.h();
  Group& panel = engine.popups().panel(owner);
  s->panel = Ref<Group>(panel);
  Rect& background = panel.addRect(w, h, d.background);
  background.setPosition(w / 2, h / 2);
  // A resize keeps the field and its keys centred across, over the whole screen.
  engine.onResize(panel.tie(), [&engine, panelRef = Ref<Group>(panel), back = Ref<Rect>(background)](Size before) {
    Group* p = panelRef.get();
    Rect* b = back.get();
    if (!p || !b) return;
    // Going from 400 to 500 wide moves each child 50 to the right, so one centred at 200 lands on
    // 250. The background moves along with them and needs only its size and height position set.
    float dx = (engine.w() - before.width) / 2;
    for (auto& child : p->children()) child->x += dx;
    b->width = engine.w(), b->height = engine.h();
    b->y = engine.h() / 2;
  });

  const float margin = 24;
  float y = 70;
  panel.addText(d.title, {d.titleFont, 36, 0, TextStyle::Align::Center}, d.ink).setPosition(w / 2, y);
  y += 80;
  panel.addRect(w - 2 * margin, 70, d.key).setPosition(w / 2, y);
  Text& field = panel.addText("", {d.bodyFont, 32, 0, TextStyle::Align::Center}, d.ink);
  field.setPosition(w / 2, y);
  s->field = Ref<Text>(field);
  s->fieldRoom = w - 2 * margin - 24;
  show(*s);
  y += 70;

  // The keys, as many to a row as fit at 64 units or more.
  int perRow = std::max(5, std::min(10, static_cast<int>((w - 2 * margin) / 64)));
  // perRow is held between 5 and 10: a width of 360 leaves 312, room for 4, raised to 5 keys of
  // 62.4; a width of 800 leaves 752, room for 11, cut to 10 keys of 75.2.
  float keyW = (w - 2 * margin) / static_cast<float>(perRow), keyH = 72;
  auto addKey = [&](Group& into, const std::string& label, float cx, float cy, float kw,
                    std::function<void()> act) -> Text& {
    Group& k = into.addGroup();
    k.setPosition(cx, cy);
    k.addRect(kw - 8, keyH - 8, d.key);
    Text& t =
        k.addText(label, {d.bodyFont, utf8::length(label) == 1 ? 30.0f : 22.0f, 0, TextStyle::Align::Center}, d.ink);
    k.onTouch = [act = std::move(act)](const TouchEvent& e) {
      if (tapped(e)) act();
    };
    return t;
  };
  // The tallest page sets the height, so the rows below stay put when pages change. Division
  // rounds up: 36 keys at 10 a row give (36 + 9) / 10 = 4 rows.
  std::size_t mostRows = 1;
  for (const KeyPage& p : d.pages)
    mostRows = std::max(
        mostRows, (utf8::length(p.keys) + static_cast<std::size_t>(perRow) - 1) / static_cast<std::size_t>(perRow));
  for (std::size_t pi = 0; pi < d.pages.size(); ++pi) {
    const KeyPage& p = d.pages[pi];
    Group& grid = panel.addGroup();
    s->pages.emplace_back(grid);
    s->keys.emplace_back();
    std::vector<std::string> plain = utf8::characters(p.keys), shifted = utf8::characters(p.shifted);
    for (std::size_t i = 0; i < plain.size(); ++i) {
      int col = static_cast<int>(i) % perRow, row = static_cast<int>(i) / perRow;
      std::string up = i < shifted.size() ? shifted[i] : std::string();
      // The handler keeps indices rather than a pointer to its KeyCap, since the vector may move
      // its elements as later keys are added.
      std::size_t index = s->keys[pi].size();
      Text& label = addKey(grid, plain[i], margin + keyW * (static_cast<float>(col) + 0.5f),
                           y + keyH * (static_cast<float>(row) + 0.5f), keyW, [s, pi, index] {
                             const KeyCap& k = s->keys[pi][index];
                             type(*s, s->shift && !k.shifted.empty() ? k.shifted : k.plain);
                             // SHIFT is for one letter, as on a phone.
                             if (s->shift) setShift(*s, false);
                           });
      s->keys[pi].push_back({Ref<Text>(label), plain[i], up});
    }
  }
  y += keyH * static_cast<float>(mostRows);

  // The pages' keys and SHIFT on one row; SPACE and DELETE on the next.
  std::vector<std::pair<std::string, std::function<void()>>> switches;
  bool anyShift = std::any_of(d.pages.begin(), d.pages.end(), [](const KeyPage& p) { return !p.shifted.empty(); });
  if (anyShift)
    switches.push_back({"SHIFT", [s] {
                          if (!s->def.pages[s->page].shifted.empty()) setShift(*s, !s->shift);
                        }});
  if (d.pages.size() > 1)
    for (std::size_t pi = 0; pi < d.pages.size(); ++pi)
      switches.push_back({d.pages[pi].label, [s, pi] { showPage(*s, pi); }});
  if (!switches.empty()) {
    float each = (w - 2 * margin) / static_cast<float>(switches.size());
    for (std::size_t i = 0; i < switches.size(); ++i)
      addKey(panel, switches[i].first, margin + each * (static_cast<float>(i) + 0.5f), y + keyH / 2, each,
             switches[i].second);
    y += keyH;
  }
  std::vector<std::pair<std::string, std::function<void()>>> edits;
  if (d.space) edits.push_back({"SPACE", [s] { type(*s, " "); }});
  edits.push_back({"DELETE", [s] { erase(*s); }});
  float third = (w - 2 * margin) / 3;
  for (std::size_t i = 0; i < edits.size(); ++i)
    addKey(panel, edits[i].first, margin + third * (static_cast<float>(i) + 0.5f), y + keyH / 2, third,
           edits[i].second);
  y += keyH + 20;
  float half = (w - 2 * margin) / 2;
  addKey(panel, "CANCEL", margin + half * 0.5f, y + keyH / 2, half,
         [&engine, s, owner] { finish(engine, s, owner, false); });
  addKey(panel, "OK", margin + half * 1.5f, y + keyH / 2, half,
         [&engine, s, owner] { finish(engine, s, owner, true); });
  // Every grid is visible until this call, which leaves only the first one showing.
  showPage(*s, 0);

  // The desktop's keyboard: its text types, Backspace deletes, Enter is OK, Escape CANCEL.
  engine.keys().add(panel, [&engine, s, owner](const KeyEvent& e) {
    if (isBack(e)) {
      finish(engine, s, owner, false);
    } else if (e.key == Key::Enter) {
      finish(engine, s, owner, true);
    } else if (e.key == Key::Backspace) {
      erase(*s);
    } else {
      // A letter, digit or space types as text (below); no other key is the field's.
      std::string name = keyName(e.key);
      // True for these keys although nothing is typed here; typing them here as well would enter
      // each character twice.
      return name.size() == 1 || e.key == Key::Space;
    }
    return true;
  });
  engine.keys().addText(panel, [s](const std::string& typed) {
    for (std::string c : utf8::characters(typed)) {
      // Capitals are made before allowed is asked, so a typed "a" passes on a page that has only
      // "A". Accented letters take more than one byte and stay as typed.
      if (s->def.capitals && c.size() == 1 && c[0] >= 'a' && c[0] <= 'z') c[0] = static_cast<char>(c[0] - 'a' + 'A');
      if (allowed(*s, c)) type(*s, c);
    }
    return true;
  });
}

}  // namespace engine
