// Preloaded into a program the window benchmark starts (LD_PRELOAD): it counts the frames the
// program presents and notes when the first one was shown, and when the first one with content
// was (what a player waits for: a frame of background alone is no screen yet), in a small file
// the benchmark maps too. The program itself is not changed, so any build of the game, and the
// bare SDL2 program, are measured the same way. Until content is seen, each frame is read back
// before it is presented, which costs the game and the yardstick alike.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "bench/frame_probe.h"

#include <SDL.h>

#include <vector>

namespace {

FrameProbe* probe;
FrameProbe unmapped;

FrameProbe* mapped() {
  if (probe) return probe;
  probe = &unmapped;
  const char* path = getenv(FRAME_PROBE_ENV);
  if (!path) return probe;
  int fd = open(path, O_RDWR | O_CLOEXEC);
  if (fd < 0) return probe;
  void* at = mmap(nullptr, sizeof(FrameProbe), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (at != MAP_FAILED) probe = static_cast<FrameProbe*>(at);
  return probe;
}

/// Whether the frame about to be presented has content: enough pixels unlike its corner's.
bool hasContent(SDL_Renderer* renderer) {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0) return false;
  std::vector<Uint32> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
  if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4) != 0) return false;
  const Uint32 background = pixels[0] | 0xff000000u;
  size_t differing = 0;
  for (Uint32 px : pixels) differing += (px | 0xff000000u) != background;
  return static_cast<double>(differing) >= contentShare * static_cast<double>(pixels.size());
}

std::int64_t nowNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
  using Present = void (*)(SDL_Renderer*);
  static Present real = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
  FrameProbe* p = mapped();
  bool content = __atomic_load_n(&p->contentNs, __ATOMIC_ACQUIRE) == 0 && hasContent(renderer);
  real(renderer);
  std::int64_t now = nowNs();
  if (p->firstNs == 0) __atomic_store_n(&p->firstNs, now, __ATOMIC_RELEASE);
  if (content) __atomic_store_n(&p->contentNs, now, __ATOMIC_RELEASE);
  __atomic_add_fetch(&p->frames, 1, __ATOMIC_RELAXED);
}
