#pragma once
/// Draws the engine's display tree on the page's canvas: the background everywhere, then every
/// visible object back to front, clipped to the visible content area. A frame whose picture
/// would not change (same tree, same view, no newly loaded picture) is not drawn again.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "engine/engine.h"
#include "engine/viewport.h"

namespace engine::web {

class CanvasRenderer {
 public:
  /// Draws the stage unless nothing visible changed since the last draw (or force is set);
  /// returns true when it drew.
  bool draw(Engine& engine, const Viewport& view, bool force = false);

 private:
  void drawObject(const DisplayObject& o, const Placement& parent, float parentAlpha);
  int pictureId(const std::string& file);
  /// A summary of everything that decides the picture, to tell whether a frame changed.
  std::uint64_t signature(Engine& engine, const Viewport& view);

  Viewport view_;
  bool hi_ = false;
  std::uint64_t lastSignature_ = 0;
  bool drawn_ = false;
  std::unordered_map<std::string, int> pictureIds_;
};

}  // namespace engine::web
