/*
 * Translates an SDL key code and its modifier bits into an engine key event. The code is mapped
 * first, and one without a mapping yields nothing, whatever modifiers are held.
 */
#include "engine/sdl/keyboard.h"

namespace engine::sdl {

namespace {

std::optional<Key> keyOf(SDL_Keycode code) {
  // Mapped by offset, so Key must keep its letters consecutive, as with digits and function keys
  // below: SDLK_c gives Key::A + 2.
  if (code >= SDLK_a && code <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (code - SDLK_a));
  if (code >= SDLK_0 && code <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Num0) + (code - SDLK_0));
  if (code >= SDLK_F1 && code <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDLK_F1));
  switch (code) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
      return Key::Escape;
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::Enter;
    case SDLK_BACKSPACE:
      return Key::Backspace;
    case SDLK_TAB:
      return Key::Tab;
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    case SDLK_UP:
      return Key::Up;
    case SDLK_DOWN:
      return Key::Down;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<KeyEvent> keyPress(SDL_Keycode code, Uint16 modifiers) {
  auto key = keyOf(code);
  if (!key) return std::nullopt;
  KeyEvent e;
  e.key = *key;
  // Each mask covers the left and right keys, so either sets the flag.
  e.ctrl = (modifiers & KMOD_CTRL) != 0;
  e.shift = (modifiers & KMOD_SHIFT) != 0;
  e.alt = (modifiers & KMOD_ALT) != 0;
  return e;
}

}  // namespace engine::sdl
