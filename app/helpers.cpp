/*
 * Computes colours and the block picture scale from the arguments alone: a 72-wide picture at 0.88
 * spans 63.36.
 */
#include "app/helpers.h"

namespace dolve {

engine::Color convertRGB(float red, float green, float blue, float alpha) {
  return {red / 255.0f, green / 255.0f, blue / 255.0f, alpha};
}

float blockSize(engine::Platform platform, float pixelsPerUnit) {
  return platform == engine::Platform::iOS && pixelsPerUnit <= 1 ? 1.0f : 0.88f;
}

}  // namespace dolve
