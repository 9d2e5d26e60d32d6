#pragma once
/// What the frame probe shares with the window benchmark, through a file both map.

#include <cstdint>

#define FRAME_PROBE_ENV "DOLVE_FRAME_PROBE"

struct FrameProbe {
  std::int64_t firstNs;    // CLOCK_MONOTONIC when the first frame was presented; 0 until then
  std::int64_t frames;     // frames presented so far
  std::int64_t contentNs;  // when the first frame with content (contentShare) was presented
};

/// A frame has content once this share of its pixels differs from its background (its corner
/// pixel): the bare yardstick's one block is 0.84 % of its frame, a screen's first line of text
/// or row of blocks about as much; a frame of background alone has none.
constexpr double contentShare = 0.005;
