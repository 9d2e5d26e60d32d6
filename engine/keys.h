#pragma once
/// Keyboard input. A backend reports each key press (auto-repeats are not reported) with
/// Engine::keyPressed; scenes and overlays hear presses through handlers registered with an
/// owner, as the screen-wide touch handlers are.
///
/// Who hears a press: while a modal overlay is up, only the handlers whose owner lies inside
/// it; otherwise every handler whose owner is on screen (a hidden scene hears nothing). Among
/// those, the newest handler is asked first, and the first one that returns true has used the
/// key: the rest do not hear it. So a panel opened over a screen can take Escape for itself.
///
/// Two presses belong to the window, not to the game, and reach no handler: F11 (fullscreen
/// on and off) and Ctrl+Q (quit, as the window's close button does). See Engine::keyPressed.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/display.h"

namespace engine {

/// The keys the game knows, by what is printed on them (the keyboard's layout applies).
enum class Key {
  Escape,
  Space,
  Enter,
  Backspace,
  Tab,
  Left,
  Right,
  Up,
  Down,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Num0,
  Num1,
  Num2,
  Num3,
  Num4,
  Num5,
  Num6,
  Num7,
  Num8,
  Num9,
};

/// One key press as handlers hear it.
struct KeyEvent {
  Key key = Key::Escape;
  bool ctrl = false, shift = false, alt = false;  ///< modifiers held down with it
  double time = 0;                                ///< clock time of the press, ms
  bool operator==(const KeyEvent&) const = default;
};

/// Escape without Ctrl or Alt: what a phone's back gesture is on the desktop. The screens and
/// overlays that a player leaves by a back control take it as that control.
inline bool isBack(const KeyEvent& e) { return e.key == Key::Escape && !e.ctrl && !e.alt; }

/// The lower-case name of a key: "escape", "space", "enter", "f11", "p", "0".
std::string keyName(Key key);
/// Parses a press as a script writes it: a key name, optionally after "ctrl+", "shift+" and
/// "alt+" in any order ("ctrl+q"); case does not matter. Nothing for an unknown name.
std::optional<KeyEvent> parseKeyPress(const std::string& text);

/// Identifies a key handler for removing it; 0 is never used.
struct KeyHandlerId {
  std::uint64_t value = 0;
  explicit operator bool() const { return value != 0; }
  bool operator==(const KeyHandlerId&) const = default;
};

/// The handlers of key presses and their delivery.
class Keys {
 public:
  /// The handler hears presses while scope is on screen and lives as long as scope does; it
  /// returns true when it used the key.
  KeyHandlerId add(DisplayObject& scope, std::function<bool(const KeyEvent&)> fn);
  void remove(KeyHandlerId id);

  /// Delivers one press (see the rules above); modal is the modal overlay's root or null.
  /// Returns true when a handler used it.
  bool deliver(const KeyEvent& e, const Group* modal);

  /// A handler of typed text (the keyboard's characters as the system composed them: "é", "A",
  /// "?"), heard by the same rules as key presses; only a text field wants it.
  KeyHandlerId addText(DisplayObject& scope, std::function<bool(const std::string&)> fn);
  /// Delivers typed text; true when a handler used it.
  bool deliverText(const std::string& text, const Group* modal);

 private:
  struct Handler {
    KeyHandlerId id;
    Ref<DisplayObject> scope;
    std::function<bool(const KeyEvent&)> fn;
    std::function<bool(const std::string&)> text;
  };
  // The handlers that may hear an input now, newest first.
  std::vector<KeyHandlerId> hearers(const Group* modal);
  template <class Call>
  bool offer(const std::vector<KeyHandlerId>& ids, Call call);
  std::vector<Handler> handlers_;
  std::uint64_t nextId_ = 1;
};

}  // namespace engine
