#pragma once
/// A software renderer drawing into an RGBA surface in memory: the headless runner's
/// screenshots, and tests that look at pixels. Needs no display.

#include <SDL.h>

#include <memory>
#include <string>

#include "engine/sdl/stage_renderer.h"

namespace engine::sdl {

/// A picture in memory that the stage is drawn into.
class Offscreen {
 public:
  /// A target of width x height pixels; ok() tells whether it could be made.
  Offscreen(SdlBackend& backend, PixelSize size);
  ~Offscreen();
  Offscreen(const Offscreen&) = delete;
  Offscreen& operator=(const Offscreen&) = delete;

  /// True when the target and its renderer exist.
  bool ok() const { return renderer_ != nullptr; }
  /// Why the target could not be made.
  const std::string& error() const { return error_; }
  /// The target's size in pixels.
  PixelSize size() const { return size_; }

  /// Draws the engine's stage into the surface.
  void draw(Engine& engine, const Viewport& view);
  /// Draws and writes a PNG; returns an error text, empty on success.
  std::string save(Engine& engine, const Viewport& view, const std::string& path);
  /// The colour of a pixel of the last drawing, channels 0 to 255.
  SDL_Color pixel(int x, int y) const;
  /// The pixels of the last drawing.
  SDL_Surface* surface() const { return surface_; }
  /// The renderer of the stage, for its caches; only when ok().
  const StageRenderer& stage() const { return *stage_; }

 private:
  PixelSize size_;
  std::string error_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<StageRenderer> stage_;
};

}  // namespace engine::sdl
