#pragma once
/// The size a window opens at. Plain arithmetic, no SDL, so it can be checked on its own; the
/// content area's fit is engine/viewport.h, shared with the page.

#include "engine/viewport.h"

namespace engine::sdl {

/// The window size for a content area: content x scale when scale > 0; otherwise about 85% of
/// the usable display height in the content's shape, narrowed to fit the usable width.
PixelSize defaultWindowSize(Size content, float scale, PixelSize usable);

}  // namespace engine::sdl
