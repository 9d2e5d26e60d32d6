#pragma once
/// The small helpers every screen shares: colours from the 0-255 scale, rounding, and the
/// scale of the block pictures.

#include "app/rounding.h"
#include "engine/types.h"

namespace dolve {

/// The colour (red/255, green/255, blue/255, alpha); alpha is passed through unchanged.
engine::Color convertRGB(float red, float green, float blue, float alpha = 1);

/// The scale of the 72 x 72 block pictures: 1 on an iOS screen whose content is not enlarged
/// (at most one device pixel per content unit), 0.88 everywhere else.
float blockSize(engine::Platform platform, float pixelsPerUnit);

}  // namespace dolve
