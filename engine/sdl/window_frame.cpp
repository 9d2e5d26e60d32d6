#include "engine/sdl/window_frame.h"

#include <SDL_syswm.h>

#include <chrono>
#include <thread>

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

bool showWindow(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11) && defined(DOLVE_X11)
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  if (SDL_GetWindowWMInfo(window, &wm) && wm.subsystem == SDL_SYSWM_X11 && wm.info.x11.display) {
    ::Display* display = wm.info.x11.display;
    auto mapped = [&] {
      XWindowAttributes a;
      return XGetWindowAttributes(display, wm.info.x11.window, &a) && a.map_state != IsUnmapped;
    };
    // A request answered at once costs one round trip; an unanswered one is made again every
    // 100 ms. SDL's own events (a quit from the system) go on arriving meanwhile.
    while (!mapped()) {
      XMapRaised(display, wm.info.x11.window);
      XFlush(display);
      for (int i = 0; i < 10 && !mapped(); ++i) {
        SDL_PumpEvents();
        if (SDL_HasEvent(SDL_QUIT)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
  }
#endif
  // Mapped already, SDL only notes it is shown; elsewhere it shows it.
  SDL_ShowWindow(window);
  return true;
}

}  // namespace engine::sdl
