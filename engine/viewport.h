#pragma once
/// How the content area maps to device pixels: the part that is visible on a screen of a given
/// shape, its uniform fit into a target of any shape, and target pixels back to content units.
/// Plain arithmetic shared by the window, the headless runner and the page.

#include "engine/types.h"

namespace engine {

/// The content area the game is laid out for, content units.
inline constexpr float designWidth = 640, designHeight = 960;

/// A size in whole device pixels.
struct PixelSize {
  int width = 0, height = 0;
  /// Same width and height.
  bool operator==(const PixelSize&) const = default;
};

/// Where the visible content area sits in a target of pixels.
struct Viewport {
  float scale = 1;                          ///< device pixels per content unit
  float offsetX = 0, offsetY = 0;           ///< the pixel position of content point (0, 0)
  Size content{designWidth, designHeight};  ///< the visible content area, content units

  /// The content units of a pixel position in the target.
  float toContentX(float px) const { return (px - offsetX) / scale; }
  float toContentY(float py) const { return (py - offsetY) / scale; }
};

/// The visible content area of a screen of the given pixel size: the design area is
/// scaled to fill the window and cut off at the right or the bottom. Whole content units.
Size visibleContent(PixelSize target);

/// The widest screen (width over height) that is filled as a phone's is; a wider one (a
/// computer's window or screen, a phone on its side) shows the whole content area instead.
inline constexpr float widestFilledScreen = 3.0f / 4.0f;

/// The visible content area for a screen of the given size: visibleContent up to
/// widestFilledScreen, where cutting would take the game's bottom away; the whole area, between
/// bars, on a wider one.
Size screenContent(PixelSize target);

/// The largest uniform fit of content into target, centred on whole pixels (letterboxed).
Viewport fitContent(Size content, PixelSize target);

}  // namespace engine
