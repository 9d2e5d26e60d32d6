#pragma once
/// Draws the engine's display tree onto an SDL renderer at a pixel scale and offset: the
/// background everywhere, then every visible object back to front, clipped to the visible
/// content area. What cannot be seen is skipped: objects wholly outside that area (a parked
/// menu) and near-transparent ones (touch areas, under 1.2 % opaque). Pictures, sprite sheets
/// and rendered texts are kept as textures, found again without building a key string; a
/// picture is decoded the first time some of it is seen.

#include <SDL.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/engine.h"
#include "engine/sdl/layout.h"
#include "engine/sdl/sdl_backend.h"

namespace engine::sdl {

/// Draws a stage, keeping the textures it needs between frames.
class StageRenderer {
 public:
  /// Draws with renderer (which must outlive this); fonts, pictures and warnings come from backend.
  StageRenderer(SDL_Renderer* renderer, SdlBackend& backend);
  ~StageRenderer();
  StageRenderer(const StageRenderer&) = delete;
  StageRenderer& operator=(const StageRenderer&) = delete;

  /// Draws one frame of the engine's stage into the renderer's target (without presenting).
  void draw(Engine& engine, const Viewport& view);

  /// How many picture files have been decoded (each sheet and resolution counts once).
  std::size_t decodedPictures() const;
  /// How many rendered texts are kept; old ones go once they have not been drawn for a while.
  std::size_t cachedTexts() const { return texts_.size(); }
  /// Draws after which an unused text texture is dropped.
  static constexpr std::int64_t textLifetime = 120;

 private:
  struct Picture {
    SDL_Texture* texture = nullptr;  // null when the file is missing
  };
  struct Sheet {
    int count = 0;                     // the frames it was cut into
    std::vector<SDL_Texture*> frames;  // empty when the file is missing
  };
  struct TextTexture {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    std::int64_t lastUsed = 0;
  };

  void drawObject(const DisplayObject& o, const Placement& parent, float parentAlpha);
  void drawRect(const Rect& r, const Placement& p, float alpha);
  /// Where a picture or frame of a size would be drawn, and whether any of it would be seen.
  struct Shown {
    SDL_FRect dest{};
    SDL_RendererFlip flip = SDL_FLIP_NONE;
  };
  bool seen(const DisplayObject& o, const Placement& p, float width, float height, float alpha, Shown& shown) const;
  void drawTexture(const DisplayObject& o, SDL_Texture* texture, const Shown& shown, float alpha);
  void drawText(const Text& t, const Placement& p, float alpha);
  const Picture& picture(const std::string& file);
  const Sheet& sheet(const std::string& file, int frames);
  /// The picture caches' index for the resolution in use: 0 for 1x, 1 for @2x.
  int resolution() const { return view_.scale >= 1.5f ? 1 : 0; }
  /// True when a pixel rectangle touches the visible content area.
  bool onScreen(const SDL_FRect& r) const;
  const TextTexture* textTexture(const Text& t);
  /// The pixel rectangle of a local box under a placement, and whether it is mirrored.
  SDL_FRect pixelRect(const Placement& p, float x0, float y0, float x1, float y1, SDL_RendererFlip& flip) const;
  void evictTexts();

  SDL_Renderer* renderer_;
  SdlBackend& backend_;
  Viewport view_;
  std::int64_t drawCount_ = 0;
  /// What a text texture was rendered from; the view form looks one up without copying.
  struct TextKey {
    std::string font, text;
    int points = 0, wrap = 0, align = 0;
    bool lines = false;
  };
  struct TextKeyView {
    std::string_view font, text;
    int points = 0, wrap = 0, align = 0;
    bool lines = false;
    TextKeyView(std::string_view f, std::string_view t, int p, int w, int a, bool l)
        : font(f), text(t), points(p), wrap(w), align(a), lines(l) {}
    TextKeyView(const TextKey& k)  // NOLINT: every key has a view
        : TextKeyView(k.font, k.text, k.points, k.wrap, k.align, k.lines) {}
  };
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(const TextKeyView& k) const;
  };
  struct TextEqual {
    using is_transparent = void;
    bool operator()(const TextKeyView& a, const TextKeyView& b) const;
  };

  SDL_FRect clip_{};                                      // the visible content area, pixels
  std::unordered_map<std::string, Picture> pictures_[2];  // by file, per resolution
  std::unordered_map<std::string, Sheet> sheets_[2];      // by file, per resolution
  std::unordered_map<TextKey, TextTexture, TextHash, TextEqual> texts_;
};

/// The file to load for a picture: "<name>@2x.<ext>" from a pixel scale of 1.5 on when it exists
/// in assetsDir, otherwise the file itself.
std::string picturePath(const std::string& assetsDir, const std::string& file, float pixelScale);

}  // namespace engine::sdl
