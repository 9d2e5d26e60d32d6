#pragma once
/// TrueType fonts by name ("<name>.ttf" in the assets folder), opened once per point size and
/// kept open for the run. Owns SDL_ttf's initialisation for as long as it lives.

#include <SDL_ttf.h>

#include <map>
#include <string>
#include <utility>

#include "engine/display.h"
#include "engine/sdl/warnings.h"

namespace engine::sdl {

/// The open fonts of a run, by name and point size.
class FontCache {
 public:
  /// Looks for fonts in assetsDir; warns through warnings (which must outlive this).
  FontCache(std::string assetsDir, Warnings& warnings);
  ~FontCache();
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;

  /// The font at a point size (at least 1), or null when it cannot be opened (warned once per file).
  TTF_Font* get(const std::string& name, int pointSize);
  /// The path a font name is read from.
  std::string path(const std::string& name) const;

 private:
  std::string assetsDir_;
  Warnings& warnings_;
  bool ready_ = false;
  std::map<std::pair<std::string, int>, TTF_Font*> open_;  // null for fonts that failed
};

/// SDL_ttf's wrapped-line alignment for a text style's alignment.
int ttfAlign(TextStyle::Align align);

/// True when a text is laid out in lines: it has a wrap width or line breaks.
bool multiLine(const std::string& text, const TextStyle& style);

/// The text in white on transparent: one line, or lines broken at wrapPixels (0: only at line
/// breaks) and aligned. Null for an empty text. The caller frees the surface.
SDL_Surface* renderWhite(TTF_Font* font, const std::string& text, bool lines, int wrapPixels, TextStyle::Align align);

}  // namespace engine::sdl
