#pragma once
// The one frame both yardsticks draw: the game's background and one block, so each measures
// SDL2's own cost of drawing the same thing the game's first frame does.

#include <SDL.h>

inline void drawBareFrame(SDL_Renderer* renderer) {
  SDL_SetRenderDrawColor(renderer, 33, 33, 33, 255);
  SDL_RenderClear(renderer);
  SDL_Rect r{80, 172, 72, 72};
  SDL_SetRenderDrawColor(renderer, 222, 59, 54, 255);
  SDL_RenderFillRect(renderer, &r);
  SDL_RenderPresent(renderer);
}
