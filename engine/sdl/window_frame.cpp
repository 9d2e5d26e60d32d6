/*
 * Climbs from the SDL window through its X11 ancestors to the one just below the root and reads
 * that one's position; builds without X11 support answer nothing.
 */
#include "engine/sdl/window_frame.h"

#include <SDL_syswm.h>

namespace engine::sdl {

std::optional<FrameCorner> frameCorner(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11) && defined(DOLVE_X11)
  SDL_SysWMinfo wm;
  // SDL reads this version to know which struct layout the caller was built with, so it is set
  // before the query.
  SDL_VERSION(&wm.version);
  if (!SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11 || !wm.info.x11.display) return std::nullopt;
  ::Display* display = wm.info.x11.display;
  ::Window top = wm.info.x11.window;
  // A reparenting window manager puts the window inside its frame, a child of the root.
  for (int depth = 0; depth < 16; ++depth) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, top, &root, &parent, &children, &count)) return std::nullopt;
    if (children) XFree(children);
    if (parent == 0 || parent == root) break;
    top = parent;
  }
  XWindowAttributes a;
  if (!XGetWindowAttributes(display, top, &a)) return std::nullopt;
  // X gives a position relative to the parent, so below the root it is a screen position.
  return FrameCorner{a.x, a.y};
#else
  (void)window;
  return std::nullopt;
#endif
}

}  // namespace engine::sdl
