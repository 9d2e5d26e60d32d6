#pragma once
/// Which part of the content area a page shows. Plain arithmetic, no browser, so it is tested
/// on its own.

#include "engine/viewport.h"

namespace engine::web {

/// The widest page (width over height) that is filled as a phone's screen is; a wider one
/// (a computer's window, a phone on its side at start) shows the whole content area instead.
inline constexpr float widestFilledPage = 3.0f / 4.0f;

/// The visible content area for a page of the given CSS size: as on a phone, the 640 by 960
/// area is scaled to cover the page and cut at the right or the bottom; a page wider than
/// widestFilledPage would cut away the game's bottom, so it gets all of it, between bars.
Size pageContent(PixelSize page);

}  // namespace engine::web
