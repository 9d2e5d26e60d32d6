/*
 * Converts between keys and their names, and offers key presses and typed text to registered
 * handlers. Both kinds of handler share one list, oldest first. A delivery first collects the ids
 * that may hear the input, then looks each one up again just before calling it, so a handler may
 * add or remove others meanwhile.
 */
#include "engine/keys.h"

#include <algorithm>
#include <cctype>

namespace engine {

namespace {

// The names of the keys that are not a letter, a digit or a function key.
struct Named {
  Key key;
  const char* name;
};
constexpr Named namedKeys[] = {
    {Key::Escape, "escape"},       {Key::Space, "space"}, {Key::Enter, "enter"},
    {Key::Backspace, "backspace"}, {Key::Tab, "tab"},     {Key::Left, "left"},
    {Key::Right, "right"},         {Key::Up, "up"},       {Key::Down, "down"},
};

int distance(Key first, Key k) { return static_cast<int>(k) - static_cast<int>(first); }

bool inRange(Key k, Key first, Key last) { return k >= first && k <= last; }

bool isAncestorOrSelf(const DisplayObject& o, const Group* root) {
  for (const DisplayObject* p = &o; p; p = p->parent())
    if (p == root) return true;
  return false;
}

}  // namespace

// Relies on the order of Key: F1 to F12, A to Z and Num0 to Num9 must each stay contiguous. F11 is
// 10 past F1, which gives "f11". A key outside the table and the first two ranges is taken for a
// digit.
std::string keyName(Key key) {
  for (const Named& n : namedKeys)
    if (n.key == key) return n.name;
  if (inRange(key, Key::F1, Key::F12)) return "f" + std::to_string(distance(Key::F1, key) + 1);
  if (inRange(key, Key::A, Key::Z)) return std::string(1, static_cast<char>('a' + distance(Key::A, key)));
  return std::string(1, static_cast<char>('0' + distance(Key::Num0, key)));
}

std::optional<KeyEvent> parseKeyPress(const std::string& text) {
  std::string s = text;
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  KeyEvent e;
  // Each pass strips one prefix, so "shift+ctrl+q" and "ctrl+shift+q" give the same press.
  for (;;) {
    auto strip = [&](const std::string& prefix, bool& flag) {
      // A prefix with nothing after it is left in place, so a bare "ctrl+" matches no key name and
      // fails.
      if (s.size() <= prefix.size() || s.compare(0, prefix.size(), prefix) != 0) return false;
      s.erase(0, prefix.size());
      flag = true;
      return true;
    };
    if (!strip("ctrl+", e.ctrl) && !strip("shift+", e.shift) && !strip("alt+", e.alt)) break;
  }
  // Num9 must stay the last key, or those after it are never matched.
  for (int i = 0; i <= static_cast<int>(Key::Num9); ++i) {
    if (keyName(static_cast<Key>(i)) == s) {
      e.key = static_cast<Key>(i);
      return e;
    }
  }
  return std::nullopt;
}

KeyHandlerId Keys::add(DisplayObject& scope, std::function<bool(const KeyEvent&)> fn) {
  KeyHandlerId id{nextId_++};
  handlers_.push_back({id, Ref<DisplayObject>(scope), std::move(fn), {}});
  return id;
}

KeyHandlerId Keys::addText(DisplayObject& scope, std::function<bool(const std::string&)> fn) {
  KeyHandlerId id{nextId_++};
  handlers_.push_back({id, Ref<DisplayObject>(scope), {}, std::move(fn)});
  return id;
}

void Keys::remove(KeyHandlerId id) {
  // Only the scope is cleared, because a handler may call this during a delivery; the entry is
  // erased when the next one starts.
  for (auto& h : handlers_)
    if (h.id == id) h.scope.reset();
}

std::vector<KeyHandlerId> Keys::hearers(const Group* modal) {
  std::erase_if(handlers_, [](const Handler& h) { return !h.scope; });
  // Who may hear it is settled first: a handler that opens an overlay or adds a handler does
  // not change who hears this press.
  std::vector<KeyHandlerId> ids;
  for (auto it = handlers_.rbegin(); it != handlers_.rend(); ++it) {
    DisplayObject* scope = it->scope.get();
    if (!visibleOnScreen(*scope)) continue;
    if (modal && !isAncestorOrSelf(*scope, modal)) continue;
    ids.push_back(it->id);
  }
  return ids;
}

template <class Call>
bool Keys::offer(const std::vector<KeyHandlerId>& ids, Call call) {
  // With ids 3, 2, 1, if handler 3 removes 2 and returns false, 1 is asked next.
  for (KeyHandlerId id : ids) {
    auto it = std::find_if(handlers_.begin(), handlers_.end(), [id](const Handler& h) { return h.id == id; });
    if (it == handlers_.end() || !it->scope) continue;  // removed by an earlier handler
    // A copy: the handler may add others, which moves the list.
    Handler h = *it;
    if (call(h)) return true;
  }
  return false;
}

bool Keys::deliver(const KeyEvent& e, const Group* modal) {
  // A text handler has an empty fn, and calling that would throw; it counts as not using the
  // press.
  return offer(hearers(modal), [&e](const Handler& h) { return h.fn && h.fn(e); });
}

bool Keys::deliverText(const std::string& text, const Group* modal) {
  return offer(hearers(modal), [&text](const Handler& h) { return h.text && h.text(text); });
}

}  // namespace engine
