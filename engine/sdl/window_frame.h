#pragma once
/// Where a window's frame stands on the screen, asked of the display server itself, and the
/// window brought onto the screen in the first place.

#include <SDL.h>

#include <optional>

namespace engine::sdl {

struct FrameCorner {
  int x = 0, y = 0;
};

/// The outer corner of the window manager's frame around the window (the window's own corner
/// without a window manager), as the X server has it now: the point a new window opened there
/// is framed at. SDL's idea of the window's place can lag behind a move the window manager
/// made, for instance just after leaving fullscreen. Nothing on a display that is not X11.
std::optional<FrameCorner> frameCorner(SDL_Window* window);

/// Shows a hidden window and returns once it is on the screen, or false if the game was asked
/// to quit meanwhile. On X11 the window manager answers the request to map the window, and SDL
/// waits for that answer without end; a window manager that is starting can miss a request (it
/// waits unread until the next event reaches the manager, forever on an idle desktop), so the
/// request is made again until it is answered.
bool showWindow(SDL_Window* window);

}  // namespace engine::sdl
