#include "engine/sdl/renderer_choice.h"

#include <SDL_syswm.h>

#include <algorithm>

namespace engine::sdl {

RendererPlan planRenderer(const RendererFacts& f) {
  if (f.driverAsked) return RendererPlan::Asked;
  if (f.glForcedSoftware) return RendererPlan::Software;
  if (f.x11) {
    auto offers = [&](std::string_view name) {
      return std::find(f.extensions.begin(), f.extensions.end(), name) != f.extensions.end();
    };
    // Mesa reaches a GPU only through DRI3 or DRI2, NVIDIA's driver through its own GLX; a server
    // with none of them (Xvfb, Xvnc, a display forwarded over ssh) leaves OpenGL in software.
    if (!offers("DRI3") && !offers("DRI2") && !offers("NV-GLX")) return RendererPlan::Software;
  }
  if (f.remembered) return *f.remembered ? RendererPlan::Software : RendererPlan::Accelerated;
  return RendererPlan::Probe;
}

bool softwareGlName(std::string_view name) {
  for (std::string_view soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
    if (name.find(soft) != std::string_view::npos) return true;
  return false;
}

void askXServer(SDL_Window* window, RendererFacts& facts, std::string& key) {
#if defined(SDL_VIDEO_DRIVER_X11) && defined(DOLVE_X11)
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  if (!SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11 || !wm.info.x11.display) return;
  ::Display* x = wm.info.x11.display;
  facts.x11 = true;
  int n = 0;
  // One round trip to the server, answered at once.
  if (char** names = XListExtensions(x, &n)) {
    for (int i = 0; i < n; ++i) facts.extensions.emplace_back(names[i]);
    XFreeExtensionList(names);
  }
  key += std::string("|") + ServerVendor(x) + " " + std::to_string(VendorRelease(x));
#else
  (void)window, (void)facts, (void)key;
#endif
}

}  // namespace engine::sdl
