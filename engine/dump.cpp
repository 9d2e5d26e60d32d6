/*
 * Turns the running engine into JSON. One recursive walk flattens the display tree into a single
 * array, carrying the parent's placement, opacity and visibility down so that each entry holds
 * on-screen values. The full state adds the scene, time, content size, popups and events around
 * that array.
 */
#include "engine/dump.h"

#include <cmath>

#include "engine/engine.h"

namespace engine {

namespace {

const char* kindName(DisplayObject::Kind k) {
  switch (k) {
    case DisplayObject::Kind::Group:
      return "group";
    case DisplayObject::Kind::Image:
      return "image";
    case DisplayObject::Kind::Sprite:
      return "sprite";
    case DisplayObject::Kind::Text:
      return "text";
    case DisplayObject::Kind::Rect:
      return "rect";
  }
  return "?";
}

// Hidden objects and their children are listed too, with visible false. Each entry is pushed
// before its children are walked, which gives the back-to-front order.
void walk(const DisplayObject& o, const Placement& parent, float parentAlpha, bool parentVisible, nlohmann::json& out) {
  Placement p = parent.then(o);
  float alpha = parentAlpha * o.alpha;
  bool visible = parentVisible && o.visible;
  nlohmann::json j;
  j["kind"] = kindName(o.kind());
  switch (o.kind()) {
    case DisplayObject::Kind::Image:
      j["file"] = static_cast<const Image&>(o).file;
      break;
    case DisplayObject::Kind::Sprite:
      j["file"] = static_cast<const Sprite&>(o).file;
      j["frame"] = static_cast<const Sprite&>(o).frame();
      break;
    case DisplayObject::Kind::Text:
      j["text"] = static_cast<const Text&>(o).text();
      break;
    default:
      break;
  }
  // Leaves are centred on their position; a group reports its origin.
  Size s = o.size();
  j["x"] = p.tx;
  j["y"] = p.ty;
  // A mirrored object has a negative scale: its width is reported as positive, while xScale keeps
  // the sign.
  j["width"] = s.width * std::abs(p.sx);
  j["height"] = s.height * std::abs(p.sy);
  j["xScale"] = p.sx;
  j["yScale"] = p.sy;
  j["alpha"] = alpha;
  j["visible"] = visible;
  j["tint"] = {o.tint.r, o.tint.g, o.tint.b};
  if (o.onTouch) {
    // Uses the box and not x, y and size, because a group's box need not be centred on its origin.
    // The min and max below put the edges in order when a scale is negative.
    Box b = o.box();
    double x1 = p.tx + p.sx * b.minX, x2 = p.tx + p.sx * b.maxX;
    double y1 = p.ty + p.sy * b.minY, y2 = p.ty + p.sy * b.maxY;
    j["touch"] = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  }
  // Runs after the standard fields are set, so a describe() that writes one of their names
  // replaces the value.
  if (const UserData* d = o.userData()) d->describe(j);
  out.push_back(std::move(j));
  if (o.kind() == DisplayObject::Kind::Group)
    for (auto& c : static_cast<const Group&>(o).children()) walk(*c, p, alpha, visible, out);
}

}  // namespace

nlohmann::json dumpObjects(Engine& engine) {
  nlohmann::json objects = nlohmann::json::array();
  Group& root = engine.shown().stage().root();
  // The root gets no entry of its own, but its position, scale, alpha and visibility still count
  // in those of its descendants.
  for (auto& c : root.children()) walk(*c, Placement{}.then(root), root.alpha, root.visible, objects);
  return objects;
}

nlohmann::json dumpPopups(Engine& engine) {
  // Starting from array() makes an empty list come out as [] and not null.
  nlohmann::json out = nlohmann::json::array();
  for (const Popups::Shown& p : engine.popups().shown()) out.push_back({{"share", p.isShare}, {"buttons", p.buttons}});
  return out;
}

// Scene, time and objects come from engine.shown(), while size, popups and events are read from
// the engine passed in.
nlohmann::json dumpState(Engine& engine) {
  return {
      {"scene", engine.shown().scenes().currentName()},
      {"time", engine.shown().now()},
      {"w", engine.w()},
      {"h", engine.h()},
      {"objects", dumpObjects(engine)},
      {"popups", dumpPopups(engine)},
      {"events", engine.events().all()},
  };
}

}  // namespace engine
