#pragma once
/// Draws the engine's display tree onto an SDL renderer at a pixel scale and offset: the
/// background everywhere, then every visible object back to front, clipped to the visible
/// content area. Pictures, sprite sheets and rendered texts are kept as textures.

#include <SDL.h>

#include <cstdint>
#include <string>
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

  /// How many rendered texts are kept; old ones go once they have not been drawn for a while.
  std::size_t cachedTexts() const { return texts_.size(); }
  /// Draws after which an unused text texture is dropped.
  static constexpr std::int64_t textLifetime = 120;

 private:
  struct Picture {
    SDL_Texture* texture = nullptr;  // null when the file is missing
  };
  struct Sheet {
    std::vector<SDL_Texture*> frames;  // empty when the file is missing
  };
  struct TextTexture {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    std::int64_t lastUsed = 0;
  };

  void drawObject(const DisplayObject& o, const Placement& parent, float parentAlpha);
  void drawRect(const Rect& r, const Placement& p, float alpha);
  void drawTexture(const DisplayObject& o, SDL_Texture* texture, const Placement& p, float width, float height,
                   float alpha);
  void drawText(const Text& t, const Placement& p, float alpha);
  const Picture& picture(const std::string& file);
  const Sheet& sheet(const std::string& file, int frames);
  /// The key of a picture at the resolution in use.
  std::string pictureKey(const std::string& file) const;
  const TextTexture* textTexture(const Text& t);
  /// The pixel rectangle of a local box under a placement, and whether it is mirrored.
  SDL_FRect pixelRect(const Placement& p, float x0, float y0, float x1, float y1, SDL_RendererFlip& flip) const;
  void evictTexts();

  SDL_Renderer* renderer_;
  SdlBackend& backend_;
  Viewport view_;
  std::int64_t drawCount_ = 0;
  std::unordered_map<std::string, Picture> pictures_;  // by file and resolution
  std::unordered_map<std::string, Sheet> sheets_;      // by file, resolution and frame count
  std::unordered_map<std::string, TextTexture> texts_;
};

/// The file to load for a picture: "<name>@2x.<ext>" from a pixel scale of 1.5 on when it exists
/// in assetsDir, otherwise the file itself.
std::string picturePath(const std::string& assetsDir, const std::string& file, float pixelScale);

}  // namespace engine::sdl
