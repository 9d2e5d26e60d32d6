// Preloaded into a program the window benchmark starts (LD_PRELOAD): it counts the frames the
// program presents and notes when the first one was shown, in a small file the benchmark maps
// too. The program itself is not changed, so any build of the game, and the bare SDL2 program,
// are measured the same way.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "bench/frame_probe.h"

struct SDL_Renderer;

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

}  // namespace

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
  using Present = void (*)(SDL_Renderer*);
  static Present real = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
  real(renderer);
  FrameProbe* p = mapped();
  if (p->firstNs == 0) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    p->firstNs = static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
  }
  __atomic_add_fetch(&p->frames, 1, __ATOMIC_RELAXED);
}
