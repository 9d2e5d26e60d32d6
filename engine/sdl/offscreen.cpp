#include "engine/sdl/offscreen.h"

#include <SDL_image.h>

namespace engine::sdl {

Offscreen::Offscreen(SdlBackend& backend, PixelSize size) : size_(size) {
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, size.width, size.height, 32, SDL_PIXELFORMAT_RGBA32);
  if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
  if (!renderer_) {
    error_ = std::string("cannot make a ") + std::to_string(size.width) + "x" + std::to_string(size.height) +
             " picture (" + SDL_GetError() + ")";
    return;
  }
  stage_ = std::make_unique<StageRenderer>(renderer_, backend);
}

Offscreen::~Offscreen() {
  stage_.reset();  // its textures belong to the renderer
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
}

void Offscreen::draw(Engine& engine, const Viewport& view) {
  if (!renderer_) return;
  stage_->draw(engine, view);
  // The renderer batches its work; the surface holds the picture only once it is flushed.
  SDL_RenderFlush(renderer_);
}

std::string Offscreen::save(Engine& engine, const Viewport& view, const std::string& path) {
  if (!renderer_) return error_;
  draw(engine, view);
  if (IMG_SavePNG(surface_, path.c_str()) != 0) return "cannot write " + path + " (" + IMG_GetError() + ")";
  return {};
}

SDL_Color Offscreen::pixel(int x, int y) const {
  SDL_Color c{0, 0, 0, 0};
  if (!surface_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return c;
  SDL_LockSurface(surface_);
  auto* row = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch;
  Uint32 value;
  SDL_memcpy(&value, row + x * 4, 4);
  SDL_UnlockSurface(surface_);
  SDL_GetRGBA(value, surface_->format, &c.r, &c.g, &c.b, &c.a);
  return c;
}

}  // namespace engine::sdl
