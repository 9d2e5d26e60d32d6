#pragma once
/// Which part of the content area a page shows. Plain arithmetic, no browser, so it is tested
/// on its own.

#include "engine/viewport.h"

namespace engine::web {

/// The visible content area for a page of the given CSS size: as on a phone, the 640 by 960
/// area is scaled to cover the page and cut at the right or the bottom; a page wider than
/// widestFilledScreen would cut away the game's bottom, so it gets all of it, between bars.
inline Size pageContent(PixelSize page) { return screenContent(page); }

}  // namespace engine::web
