#pragma once
/// What the frame probe shares with the window benchmark, through a file both map.

#include <cstdint>

#define FRAME_PROBE_ENV "DOLVE_FRAME_PROBE"

struct FrameProbe {
  std::int64_t firstNs;  // CLOCK_MONOTONIC when the first frame was presented; 0 until then
  std::int64_t frames;   // frames presented so far
};
