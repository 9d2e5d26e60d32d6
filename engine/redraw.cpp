/*
 * Reduces what the stage shows to one 64-bit number and works out when the engine next has
 * something to do. The fingerprint walks the display tree depth first, carrying placement and
 * opacity down from parent to child and feeding each visible leaf to a running hash. Scheduling
 * asks for the next frame while something needs frames, and otherwise for the next timer.
 */
#include "engine/redraw.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>

#include "engine/engine.h"

namespace engine {

namespace {

// FNV-1a-style mixing of 64-bit words, strong enough that a change goes unnoticed only by
// chance (1 in 2^64).
class Hasher {
 public:
  // Each word is mixed with the value so far, so the same objects drawn in another order give
  // another result.
  void add(std::uint64_t v) {
    h_ ^= v + 0x9e3779b97f4a7c15ull + (h_ << 6) + (h_ >> 2);
    h_ *= 0x100000001b3ull;
  }
  // memcpy rather than std::bit_cast, which the web build's standard library (libc++ 14) lacks.
  void add(double v) { add(bitsOf<std::uint64_t>(v)); }
  void add(float v) { add(static_cast<std::uint64_t>(bitsOf<std::uint32_t>(v))); }
  void add(int v) { add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(v))); }
  void add(bool v) { add(static_cast<std::uint64_t>(v)); }
  void add(const std::string& s) {
    add(static_cast<std::uint64_t>(std::hash<std::string_view>{}(s)));
    add(static_cast<std::uint64_t>(s.size()));
  }
  void add(const Color& c) { add(c.r), add(c.g), add(c.b), add(c.a); }
  std::uint64_t value() const { return h_; }

 private:
  // Numbers count by their bits: 0.0 and -0.0 differ here though they draw alike, which costs at
  // most a needless redraw.
  template <typename Bits, typename T>
  static Bits bitsOf(T v) {
    static_assert(sizeof(Bits) == sizeof(T));
    Bits bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
  }
  std::uint64_t h_ = 0xcbf29ce484222325ull;
};

// A hidden or fully transparent object adds nothing, nor does anything inside it, though its
// parent still counts it among its children. Opacity multiplies on the way down: 0.4 inside a
// group at 0.5 is hashed as 0.2.
void visit(const DisplayObject& o, const Placement& parent, float parentAlpha, Hasher& h) {
  if (!o.visible) return;
  float alpha = parentAlpha * o.alpha;
  if (alpha <= 0) return;
  Placement p = parent.then(o);
  if (o.kind() == DisplayObject::Kind::Group) {
    // The count marks where a group's children end, so moving an object between groups shows.
    auto& kids = static_cast<const Group&>(o).children();
    h.add(static_cast<std::uint64_t>(kids.size()));
    for (auto& c : kids) visit(*c, p, alpha, h);
    return;
  }
  h.add(static_cast<int>(o.kind()));
  h.add(p.sx), h.add(p.sy), h.add(p.tx), h.add(p.ty);
  h.add(alpha);
  h.add(o.tint);
  // A new property that affects drawing must be added to its case, or changing it will leave the
  // fingerprint as it was.
  switch (o.kind()) {
    case DisplayObject::Kind::Image: {
      auto& i = static_cast<const Image&>(o);
      h.add(i.file), h.add(i.width), h.add(i.height);
      break;
    }
    case DisplayObject::Kind::Sprite: {
      auto& s = static_cast<const Sprite&>(o);
      h.add(s.file), h.add(s.frameWidth), h.add(s.frameHeight), h.add(s.frames), h.add(s.frame());
      break;
    }
    case DisplayObject::Kind::Text: {
      auto& t = static_cast<const Text&>(o);
      const TextStyle& st = t.style();
      h.add(t.text()), h.add(st.font), h.add(st.size), h.add(st.wrapWidth), h.add(static_cast<int>(st.align));
      h.add(t.color);
      break;
    }
    case DisplayObject::Kind::Rect: {
      auto& r = static_cast<const Rect&>(o);
      h.add(r.width), h.add(r.height), h.add(r.fill);
      break;
    }
    case DisplayObject::Kind::Group:
      break;
  }
}

}  // namespace

std::uint64_t pictureFingerprint(Engine& host) {
  Engine& engine = host.shown();
  Hasher h;
  h.add(engine.background());
  h.add(engine.pixelScale());
  visit(engine.stage().root(), Placement{}, 1, h);
  return h.value();
}

std::optional<double> nextWork(Engine& engine) {
  Clock& clock = engine.clock();
  if (engine.guest()) return clock.nextFrameTime();  // a guest runs on every frame
  if (engine.tweens().moving() || clock.hasFrameWork() || engine.touches().down()) return clock.nextFrameTime();
  return clock.nextTimerDue();
}

}  // namespace engine
