#pragma once
// The frame the yardstick draws: the game's background and one block, so it measures SDL2's
// own cost of drawing as much content as a screen's first frame with content shows.

#include <SDL.h>

inline void drawBareFrame(SDL_Renderer* renderer) {
  SDL_SetRenderDrawColor(renderer, 33, 33, 33, 255);
  SDL_RenderClear(renderer);
  SDL_Rect r{80, 172, 72, 72};
  SDL_SetRenderDrawColor(renderer, 222, 59, 54, 255);
  SDL_RenderFillRect(renderer, &r);
  SDL_RenderPresent(renderer);
}
