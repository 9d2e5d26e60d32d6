/*
 * Opens fonts on demand and draws text with them as white SDL surfaces. A font that failed to load
 * comes out of the cache as null, and rendering accepts that null and returns a null surface in
 * turn.
 */
#include "engine/sdl/fonts.h"

#include <algorithm>

namespace engine::sdl {

FontCache::FontCache(std::string assetsDir, Warnings& warnings)
    : assetsDir_(std::move(assetsDir)), warnings_(warnings) {
  // SDL_ttf counts its initialisations, so several caches (and tests) can share it.
  ready_ = TTF_Init() == 0;
  if (!ready_) warnings_.once("ttf", std::string("cannot start the font library: ") + TTF_GetError());
}

FontCache::~FontCache() {
  for (auto& [key, font] : open_)
    if (font) TTF_CloseFont(font);
  // Runs after the fonts are closed, because the last TTF_Quit shuts the library down; a failed
  // TTF_Init has nothing to undo.
  if (ready_) TTF_Quit();
}

std::string FontCache::path(const std::string& name) const {
  return assetsDir_.empty() ? name + ".ttf" : assetsDir_ + "/" + name + ".ttf";
}

TTF_Font* FontCache::get(const std::string& name, int pointSize) {
  if (!ready_) return nullptr;
  // Clamped before the key is built, so sizes 0 and -3 share the entry for 1.
  pointSize = std::max(1, pointSize);
  auto key = std::make_pair(name, pointSize);
  auto it = open_.find(key);
  if (it != open_.end()) return it->second;
  std::string file = path(name);
  TTF_Font* font = TTF_OpenFont(file.c_str(), pointSize);
  if (!font)
    warnings_.once("font:" + name, "cannot load font " + file + " (" + TTF_GetError() + "); its texts are not drawn");
  // A failure is stored as null too, so later calls return at the lookup without trying the file
  // again.
  open_[key] = font;
  return font;
}

int ttfAlign(TextStyle::Align align) {
  switch (align) {
    case TextStyle::Align::Left:
      return TTF_WRAPPED_ALIGN_LEFT;
    case TextStyle::Align::Right:
      return TTF_WRAPPED_ALIGN_RIGHT;
    case TextStyle::Align::Center:
      break;
  }
  return TTF_WRAPPED_ALIGN_CENTER;
}

bool multiLine(const std::string& text, const TextStyle& style) {
  return style.wrapWidth > 0 || text.find('\n') != std::string::npos;
}

SDL_Surface* renderWhite(TTF_Font* font, const std::string& text, bool lines, int wrapPixels, TextStyle::Align align) {
  if (!font || text.empty()) return nullptr;
  const SDL_Color white{255, 255, 255, 255};
  if (!lines) return TTF_RenderUTF8_Blended(font, text.c_str(), white);
  // The alignment is a property of the font object, which is shared: set it for every render.
  TTF_SetFontWrappedAlign(font, ttfAlign(align));
  // A negative width becomes 0 before the cast, which would turn -1 into a huge unsigned width.
  return TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), white, static_cast<Uint32>(std::max(0, wrapPixels)));
}

}  // namespace engine::sdl
