/*
 * Paints the engine's shown stage through the dolve_ calls, and skips the frame when its hash
 * matches the last one drawn. draw() compares the hash from signature(), stores the view that
 * drawObject() reads, then has it walk the display tree between the begin and end calls. Placement
 * and opacity are passed down that walk, so each object is drawn with its final device-pixel
 * position and scale.
 */
#include "engine/web/canvas_renderer.h"

#include <cmath>
#include <cstring>
#include <functional>

#include "engine/redraw.h"
#include "engine/web/js.h"

namespace engine::web {

namespace {

/// FNV-1a over the bytes of the values fed to it.
struct Hash {
  std::uint64_t h = 1469598103934665603ull;
  void bytes(const void* p, std::size_t n) {
    auto* c = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ c[i]) * 1099511628211ull;
  }
  template <class T>
  void add(const T& v) {
    // Hashes the raw bytes, so T must have no padding; otherwise two equal values could hash
    // differently.
    bytes(&v, sizeof v);
  }
  void add(const std::string& s) {
    // The length goes in first, so that "ab" then "c" differs from "a" then "bc".
    add(s.size());
    bytes(s.data(), s.size());
  }
};

int alignCode(TextStyle::Align a) {
  switch (a) {
    case TextStyle::Align::Left:
      return 0;
    case TextStyle::Align::Right:
      return 2;
    case TextStyle::Align::Center:
      break;
  }
  return 1;
}

}  // namespace

std::uint64_t CanvasRenderer::signature(Engine& engine, const Viewport& view) {
  Hash h;
  h.add(view.scale), h.add(view.offsetX), h.add(view.offsetY), h.add(view.content.width), h.add(view.content.height);
  int size[2] = {0, 0};
  dolve_canvas_size(size);
  h.add(size[0]), h.add(size[1]);
  // A new assets version changes the hash, so the picture is drawn again even if the stage stands
  // still.
  h.add(dolve_assets_version());
  // What the stage would draw is the engine's own fingerprint, the one the window uses too.
  h.add(pictureFingerprint(engine));
  return h.h;
}

bool CanvasRenderer::draw(Engine& engine, const Viewport& view, bool force) {
  std::uint64_t sig = signature(engine, view);
  // drawn_ covers the time before the first draw, when lastSignature_ comes from no frame.
  if (!force && drawn_ && sig == lastSignature_) return false;
  lastSignature_ = sig, drawn_ = true;
  view_ = view;
  hi_ = view.scale >= 1.5f;
  Color bg = engine.shown().background();
  // Nothing outside the visible content area may paint over the bars beside it.
  Box area = engine.guest() ? engine.shownArea() : Box{0, 0, view.content.width, view.content.height};
  dolve_begin_frame(bg.r, bg.g, bg.b, std::round(view.offsetX + area.minX * view.scale),
                    std::round(view.offsetY + area.minY * view.scale), std::round(area.width() * view.scale),
                    std::round(area.height() * view.scale));
  drawObject(engine.shown().stage().root(), engine.shownPlacement(), 1);
  dolve_end_frame();
  return true;
}

int CanvasRenderer::pictureId(const std::string& file) {
  // Ids are kept by file name, so dolve_picture_id() is called once for each name, not at every
  // draw.
  auto it = pictureIds_.find(file);
  if (it != pictureIds_.end()) return it->second;
  int id = dolve_picture_id(file.c_str());
  pictureIds_.emplace(file, id);
  return id;
}

void CanvasRenderer::drawObject(const DisplayObject& o, const Placement& parent, float parentAlpha) {
  if (!o.visible) return;
  float alpha = parentAlpha * o.alpha;
  // Returning here drops the whole subtree, since a child's opacity is multiplied by this one: 0.5
  // inside 0.5 gives 0.25, and anything inside 0 gives 0.
  if (alpha <= 0) return;
  Placement p = parent.then(o);
  // From the object's own units to device pixels.
  double a = p.sx * view_.scale, d = p.sy * view_.scale;
  double e = view_.offsetX + p.tx * view_.scale, f = view_.offsetY + p.ty * view_.scale;
  switch (o.kind()) {
    case DisplayObject::Kind::Group:
      for (auto& c : static_cast<const Group&>(o).children()) drawObject(*c, p, alpha);
      break;
    case DisplayObject::Kind::Rect: {
      auto& r = static_cast<const Rect&>(o);
      float fa = r.fill.a * r.tint.a * alpha;
      if (fa > 0)
        dolve_draw_rect(a, d, e, f, r.width, r.height, r.fill.r * r.tint.r, r.fill.g * r.tint.g, r.fill.b * r.tint.b,
                        fa);
      break;
    }
    case DisplayObject::Kind::Image: {
      auto& i = static_cast<const Image&>(o);
      dolve_draw_image(pictureId(i.file), hi_, 0, 1, a, d, e, f, i.width, i.height, alpha * o.tint.a, o.tint.r,
                       o.tint.g, o.tint.b);
      break;
    }
    case DisplayObject::Kind::Sprite: {
      auto& s = static_cast<const Sprite&>(o);
      // frame() counts from 1 and the draw call from 0, so frame 1 is passed as 0; the max keeps
      // the frame count at 1 or more.
      dolve_draw_image(pictureId(s.file), hi_, s.frame() - 1, std::max(1, s.frames), a, d, e, f, s.frameWidth,
                       s.frameHeight, alpha * o.tint.a, o.tint.r, o.tint.g, o.tint.b);
      break;
    }
    case DisplayObject::Kind::Text: {
      auto& t = static_cast<const Text&>(o);
      if (t.text().empty()) break;
      Size box = t.size();
      const TextStyle& st = t.style();
      dolve_draw_text(t.text().c_str(), st.font.c_str(), st.size, st.wrapWidth, alignCode(st.align), a, d, e, f,
                      box.width, box.height, t.color.r * t.tint.r, t.color.g * t.tint.g, t.color.b * t.tint.b,
                      t.color.a * t.tint.a * alpha);
      break;
    }
  }
}

}  // namespace engine::web
