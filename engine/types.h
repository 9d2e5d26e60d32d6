#pragma once
/// Small value types shared by the whole engine.

#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine {

/// A colour as red, green, blue and alpha from 0 to 1.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
};

/// A width and height in content units.
struct Size {
  float width = 0, height = 0;
  bool operator==(const Size&) const = default;
};

/// An axis-aligned box; empty when minX > maxX.
struct Box {
  float minX = 1, minY = 1, maxX = 0, maxY = 0;
  bool empty() const { return minX > maxX || minY > maxY; }
  float width() const { return empty() ? 0 : maxX - minX; }
  float height() const { return empty() ? 0 : maxY - minY; }
  bool contains(float x, float y) const { return x >= minX && x <= maxX && y >= minY && y <= maxY; }
};

/// Identifies one registration of one kind (a timer, a tween, ...) for cancelling it. Each kind
/// is its own type, so an id of one kind handed to another kind's cancel does not compile. The
/// default id is no registration: false, and cancelling it does nothing.
template <class Kind>
class Id {
 public:
  constexpr Id() = default;
  /// Made only by the registry that hands ids of this kind out.
  constexpr explicit Id(std::uint64_t value) : value_(value) {}
  constexpr explicit operator bool() const { return value_ != 0; }
  constexpr auto operator<=>(const Id&) const = default;
  /// The next id of the same kind.
  constexpr Id next() const { return Id(value_ + 1); }
  /// For hashed containers.
  struct Hash {
    std::size_t operator()(Id id) const { return std::hash<std::uint64_t>()(id.value_); }
  };

 private:
  std::uint64_t value_ = 0;
};

/// A one-shot or repeating timer of the clock.
using TimerId = Id<struct TimerKind>;
/// A per-frame callback of the clock.
using FrameId = Id<struct FrameKind>;
/// A tween.
using TweenId = Id<struct TweenKind>;
/// A screen-wide touch handler.
using ScreenHandlerId = Id<struct ScreenHandlerKind>;

/// The three platform branches the game knows.
enum class Platform { Android, iOS, Other };

/// Parses "android", "ios" or "other"; returns false for anything else.
bool parsePlatform(const std::string& text, Platform& out);
/// The lower-case name of a platform.
const char* platformName(Platform p);

/// Tells whether the owner of a callback still exists. Timers, tweens, frame callbacks and
/// touch handlers hold one and never run after it has expired.
class Tie {
 public:
  Tie() = default;
  explicit Tie(std::weak_ptr<const void> token) : token_(std::move(token)) {}
  /// True while the owner lives; a default Tie (no owner) is never alive.
  bool alive() const { return !token_.expired(); }

 private:
  std::weak_ptr<const void> token_;
};

/// Held by an owner (a scene, a display object, the application); expiring it kills every
/// callback tied to it.
class Lifetime {
 public:
  Lifetime() : token_(std::make_shared<char>(0)) {}
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;
  /// A Tie that reports this owner's life.
  Tie tie() const { return Tie(token_); }
  /// Ends the owner's life now; callbacks tied to it are dropped.
  void expire() { token_.reset(); }
  bool alive() const { return token_ != nullptr; }

 private:
  std::shared_ptr<const void> token_;
};

}  // namespace engine
