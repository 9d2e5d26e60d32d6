#pragma once
/// What a window needs to draw only when the picture changes, and to sleep until the next
/// thing is due. The engine works both out from its own state: the game marks nothing.

#include <cstdint>
#include <optional>

namespace engine {

class Engine;

/// A fingerprint of everything the stage would draw: the background, and every visible object
/// with its placement on screen, opacity, tint and content (picture, frame, text, fill). Two
/// equal fingerprints draw the same picture; any change to a drawn object changes it.
std::uint64_t pictureFingerprint(Engine& engine);

/// The clock time at which the engine next has work: the next frame while anything moves (a
/// tween under way, a frame callback, a finger down), otherwise the next timer; nothing when
/// only an input can change anything.
std::optional<double> nextWork(Engine& engine);

}  // namespace engine
