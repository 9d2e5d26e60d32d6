#pragma once
/// Where the window was and how large, remembered between runs in window.json beside the
/// records (the records' keys belong to the game, so the window keeps a file of its own). The
/// file is read defensively: a missing, unreadable or odd file, or odd values in it, only mean
/// "no memory", and a window that would open off every display is placed afresh.
/// Plain data and arithmetic, no SDL, so it can be checked on its own.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/sdl/layout.h"

namespace engine::sdl {

/// A rectangle of the desktop, in window coordinates.
struct DesktopRect {
  int x = 0, y = 0, width = 0, height = 0;
  /// Same place and size.
  bool operator==(const DesktopRect&) const = default;
};

/// The window as the player left it: its size and place when not fullscreen, and whether it was.
struct WindowPlace {
  std::optional<int> x, y;  ///< unset: centred on the display
  int width = 0, height = 0;
  bool fullscreen = false;
};

/// The file's name in the documents folder.
inline constexpr const char* windowPlaceFile = "window.json";

/// The remembered place in a decoded file; nothing when it holds no usable size.
std::optional<WindowPlace> windowPlaceFromJson(const nlohmann::json& j);
/// The file's contents for a place.
nlohmann::json windowPlaceToJson(const WindowPlace& place);

/// A window size shrunk, keeping its shape, until it fits the usable area; unchanged when it fits.
PixelSize fitInto(PixelSize want, PixelSize usable);

/// The smallest window in which the game can still be played: half the content's size, but no
/// larger than the usable area.
PixelSize minimumWindowSize(Size content, PixelSize usable);

/// The window's opening rectangle from a remembered place, given the usable areas of the
/// displays: the size no smaller than minimum and fitted to the display it lies on; the
/// place kept only while the window's top stays on one of them. Nothing when place is unset.
std::optional<DesktopRect> restoredRect(const WindowPlace& place, const std::vector<DesktopRect>& usable,
                                        PixelSize minimum);

}  // namespace engine::sdl
