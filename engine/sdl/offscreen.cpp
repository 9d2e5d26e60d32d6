#include "engine/sdl/offscreen.h"

#include <SDL_image.h>

#include <string>

#include "engine/storage.h"

namespace engine::sdl {

namespace {

// What an SDL stream writes into memory, and where it writes next.
struct MemoryOut {
  std::string bytes;
  std::size_t at = 0;
};

MemoryOut& target(SDL_RWops* c) { return *static_cast<MemoryOut*>(c->hidden.unknown.data1); }

SDL_RWops* memoryWriter(MemoryOut& out) {
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) return nullptr;
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->hidden.unknown.data1 = &out;
  rw->size = [](SDL_RWops* c) -> Sint64 { return static_cast<Sint64>(target(c).bytes.size()); };
  rw->seek = [](SDL_RWops* c, Sint64 offset, int whence) -> Sint64 {
    MemoryOut& o = target(c);
    Sint64 base = whence == RW_SEEK_SET   ? 0
                  : whence == RW_SEEK_CUR ? static_cast<Sint64>(o.at)
                                          : static_cast<Sint64>(o.bytes.size());
    if (base + offset < 0) return SDL_SetError("seek before the start");
    o.at = static_cast<std::size_t>(base + offset);
    return static_cast<Sint64>(o.at);
  };
  rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
  rw->write = [](SDL_RWops* c, const void* data, size_t size, size_t num) -> size_t {
    MemoryOut& o = target(c);
    std::size_t n = size * num;
    if (o.bytes.size() < o.at + n) o.bytes.resize(o.at + n);
    o.bytes.replace(o.at, n, static_cast<const char*>(data), n);
    o.at += n;
    return num;
  };
  rw->close = [](SDL_RWops* c) -> int {
    SDL_FreeRW(c);
    return 0;
  };
  return rw;
}

}  // namespace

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
  // Encoded in memory and then written by hand: SDL's file stream does not report a failed
  // write (a full disk, /dev/full), so a lost picture would pass for a saved one.
  MemoryOut png;
  SDL_RWops* out = memoryWriter(png);
  if (!out) return std::string("cannot encode the picture (") + SDL_GetError() + ")";
  if (IMG_SavePNG_RW(surface_, out, 1) != 0) return "cannot encode " + path + " (" + IMG_GetError() + ")";
  return writeFile(path, png.bytes);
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
