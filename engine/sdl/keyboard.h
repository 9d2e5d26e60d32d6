#pragma once
/// SDL's key presses as the engine's: by the key's meaning in the keyboard's layout, so P is
/// wherever the layout puts it. The phone's back button counts as Escape.

#include <SDL.h>

#include <optional>

#include "engine/keys.h"

namespace engine::sdl {

/// The engine's press for an SDL key press; nothing for keys the game does not know.
std::optional<KeyEvent> keyPress(SDL_Keycode code, Uint16 modifiers);

}  // namespace engine::sdl
