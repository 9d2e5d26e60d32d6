// The yardstick of the window benchmark: SDL2 alone, opening a window of the game's size,
// drawing one frame with SDL's default renderer (or its software one, given "software") and
// waiting for the window to be closed, redrawing when uncovered.

#include <SDL.h>

#include <cstring>

#include "bare_frame.h"

int main(int argc, char** argv) {
  bool software = argc > 1 && std::strcmp(argv[1], "software") == 0;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 960, 0);
  SDL_Renderer* renderer =
      window ? SDL_CreateRenderer(window, -1, software ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_PRESENTVSYNC) : nullptr;
  if (!renderer) return 1;
  drawBareFrame(renderer);
  SDL_Event e;
  while (SDL_WaitEvent(&e) && e.type != SDL_QUIT)
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) drawBareFrame(renderer);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
