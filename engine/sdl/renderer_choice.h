#pragma once
/// Which renderer draws the window. Where OpenGL can only run in software (Mesa's llvmpipe,
/// softpipe or swrast), SDL's software renderer draws the same pictures, and the frames are
/// shown without OpenGL at all: starting an OpenGL driver to upload every frame and draw it
/// again costs more than the drawing. The answer is found without creating an OpenGL renderer
/// where that can be helped: an X server that offers no direct rendering (DRI3, DRI2 or
/// NVIDIA's GLX) can only give software OpenGL, which one cheap question to the server tells;
/// elsewhere the OpenGL renderer's own name says it, once per display, and the answer is kept.

#include <SDL.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::sdl {

/// What is known before any renderer exists.
struct RendererFacts {
  /// SDL_RENDER_DRIVER is set: SDL chooses what it names.
  bool driverAsked = false;
  /// The window is on an X server (its extensions below are known).
  bool x11 = false;
  /// The X server's extensions.
  std::vector<std::string> extensions;
  /// LIBGL_ALWAYS_SOFTWARE asks Mesa for software OpenGL.
  bool glForcedSoftware = false;
  /// What a renderer probe found last time on this display: true for software OpenGL.
  std::optional<bool> remembered;
};

enum class RendererPlan {
  Asked,        // SDL_RENDER_DRIVER's renderer
  Accelerated,  // the accelerated renderer, its OpenGL already known to be hardware
  Software,     // SDL's software renderer, shown without OpenGL where the platform can
  Probe,        // the accelerated renderer, whose OpenGL name then says whether to keep it
};

RendererPlan planRenderer(const RendererFacts& facts);

/// True for the name of an OpenGL renderer that draws in software (GL_RENDERER).
bool softwareGlName(std::string_view glRenderer);

/// On an X11 window: sets facts.x11 and the server's extensions, and adds the server's vendor
/// and release to key. Elsewhere nothing changes.
void askXServer(SDL_Window* window, RendererFacts& facts, std::string& key);

}  // namespace engine::sdl
