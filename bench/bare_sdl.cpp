// The yardstick of the start-up benchmark: SDL2 alone, drawing one frame with the software
// renderer the headless game uses, and saving it as a PNG as the game's screenshot does.

#include <SDL.h>
#include <SDL_image.h>

#include "bare_frame.h"

int main(int argc, char** argv) {
  if (argc != 2 || SDL_Init(0) != 0) return 1;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 640, 960, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  if (!renderer) return 1;
  drawBareFrame(renderer);
  int code = IMG_SavePNG(surface, argv[1]) == 0 ? 0 : 1;
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
  SDL_Quit();
  return code;
}
