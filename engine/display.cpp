/*
 * Builds, rearranges and takes apart the tree of display objects, and works out sizes, placement,
 * opacity and visibility from it. Groups own their children; moving a child passes its ownership
 * through detach and attach, and its Refs stay valid. Removal instead expires the object and hands
 * it to the stage, where it stays in memory until sweep. Measurements run down from a group to its
 * children, while on-screen values are gathered along the chain of parents.
 */
#include "engine/display.h"

#include "engine/utf8.h"

#include <algorithm>
#include <cassert>
#include <limits>

namespace engine {

DisplayObject::~DisplayObject() = default;

void DisplayObject::removeSelf() {
  if (parent_) parent_->remove(*this);
}

void DisplayObject::toFront() {
  if (parent_) parent_->toFront(*this);
}

// The anchor is the one lasting strong reference, so dropping it empties every Ref and Tie at once
// while the object itself is still in memory.
void DisplayObject::expire() { anchor_.reset(); }

Group::~Group() = default;

// Children stay owned by the removed group until the sweep, so they must be expired here or their
// Refs would still look live.
void Group::expire() {
  DisplayObject::expire();
  for (auto& c : children_) c->expire();
}

Box DisplayObject::box() const {
  Size s = size();
  return {-s.width / 2, -s.height / 2, s.width / 2, s.height / 2};
}

// The starting box is inverted so that the first counted child sets all four edges; it stays
// inverted when no child counts.
Box Group::box() const {
  Box out{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
          std::numeric_limits<float>::lowest()};
  for (auto& c : children_) {
    if (!c->visible) continue;
    Box b = c->box();
    if (b.empty()) continue;
    // A negative scale swaps the edges, so both ends go into min and max: a child at x 100, 40
    // wide with xScale -0.5, gives 110 and 90.
    float x1 = c->x + b.minX * c->xScale, x2 = c->x + b.maxX * c->xScale;
    float y1 = c->y + b.minY * c->yScale, y2 = c->y + b.maxY * c->yScale;
    out.minX = std::min({out.minX, x1, x2}), out.maxX = std::max({out.maxX, x1, x2});
    out.minY = std::min({out.minY, y1, y2}), out.maxY = std::max({out.maxY, y1, y2});
  }
  return out;
}

Size Group::size() const {
  Box b = box();
  return {b.width(), b.height()};
}

void Group::attach(std::unique_ptr<DisplayObject> object) {
  object->parent_ = this;
  children_.push_back(std::move(object));
}

// Gives ownership to the caller without expiring the object; null when it is not a child of this
// group.
std::unique_ptr<DisplayObject> Group::detach(DisplayObject& object) {
  auto it = std::find_if(children_.begin(), children_.end(), [&](auto& c) { return c.get() == &object; });
  if (it == children_.end()) return nullptr;
  std::unique_ptr<DisplayObject> owned = std::move(*it);
  children_.erase(it);
  owned->parent_ = nullptr;
  return owned;
}

Group& Group::addGroup() { return add(std::make_unique<Group>(stage())); }

Image& Group::addImage(const std::string& file, float width, float height) {
  return add(std::make_unique<Image>(stage(), file, width, height));
}

Sprite& Group::addSprite(const std::string& file, float frameWidth, float frameHeight, int frames) {
  return add(std::make_unique<Sprite>(stage(), file, frameWidth, frameHeight, frames));
}

Text& Group::addText(const std::string& text, const TextStyle& style, Color color) {
  return add(std::make_unique<Text>(stage(), text, style, color));
}

Rect& Group::addRect(float width, float height, Color fill) {
  return add(std::make_unique<Rect>(stage(), width, height, fill));
}

// An object without a parent, such as a removed one or the root, is left alone.
void Group::adopt(DisplayObject& object) {
  Group* from = object.parent();
  if (!from) return;
  // A group cannot become its own descendant.
  for (Group* g = this; g; g = g->parent())
    if (g == &object) return;
  attach(from->detach(object));
}

// The object is expired first and freed only by a later sweep, so a handler that removes its own
// object can still finish running.
void Group::remove(DisplayObject& object) {
  auto owned = detach(object);
  if (!owned) return;
  owned->expire();
  stage().bury(std::move(owned));
}

void Group::clear() {
  while (!children_.empty()) remove(*children_.back());
}

void Group::toFront(DisplayObject& object) {
  if (auto owned = detach(object)) attach(std::move(owned));
}

void Group::toBack(DisplayObject& object) {
  if (auto owned = detach(object)) {
    owned->parent_ = this;
    children_.insert(children_.begin(), std::move(owned));
  }
}

// The inner max keeps the upper bound at 1 or more, since clamp needs ordered bounds even for a
// sheet of 0 frames.
void Sprite::setFrame(int n) { frame_ = std::clamp(n, 1, std::max(1, frames)); }

// A text on screen is always well-formed, whatever reached it: drawn, measured and dumped alike.
Text::Text(Stage& stage, std::string text, TextStyle style, Color textColor)
    : DisplayObject(stage), color(textColor), text_(utf8::repaired(text)), style_(std::move(style)) {
  measured_ = stage.measurer().measure(text_, style_);
}

void Text::setText(const std::string& text) {
  if (text == text_) return;
  text_ = utf8::repaired(text);
  measured_ = stage().measurer().measure(text_, style_);
}

void Text::setWrapWidth(float width) {
  if (width == style_.wrapWidth) return;
  style_.wrapWidth = width;
  measured_ = stage().measurer().measure(text_, style_);
}

// Tries ever shorter cuts, measuring each: "Hello" becomes "Hell…", then "Hel…". It stops at one
// character plus the ellipsis even if that is still wider than room.
void fitText(Text& t, const std::string& s, float room, bool keepEnd) {
  t.setText(s);
  if (t.size().width <= room) return;
  // Longer than any line the game shows: no need to measure every length.
  std::size_t n = std::min<std::size_t>(utf8::length(s), 64);
  const std::string ellipsis = "\u2026";
  while (n > 1) {
    --n;
    t.setText(keepEnd ? ellipsis + utf8::suffix(s, n) : utf8::prefix(s, n) + ellipsis);
    if (t.size().width <= room) return;
  }
}

// The order of these two calls puts the overlay above the scenes, as children are drawn first to
// last.
Stage::Stage(TextMeasurer& measurer) : measurer_(measurer), root_(std::make_unique<Group>(*this)) {
  sceneLayer_ = &root_->addGroup();
  overlayLayer_ = &root_->addGroup();
}

Stage::~Stage() {
  graveyard_.clear();
  root_.reset();
}

void Stage::sweep() {
  // Destructors of buried objects may bury more (a group's children are freed with it).
  while (!graveyard_.empty()) {
    // Moving the list out leaves graveyard_ free to take objects buried by the destructors run
    // here; the loop then frees those too.
    auto dead = std::move(graveyard_);
    dead.clear();
  }
}

// Recurses to the root and applies placements from there down. A child at x 10 in a parent at x
// 100 with scale 2 lands at 100 + 2 * 10 = 120.
Placement placementOf(const DisplayObject& o) {
  if (!o.parent()) return Placement{}.then(o);
  return placementOf(*o.parent()).then(o);
}

bool visibleOnScreen(const DisplayObject& o) {
  for (const DisplayObject* p = &o; p; p = p->parent())
    if (!p->visible) return false;
  return true;
}

float alphaOnScreen(const DisplayObject& o) {
  float a = 1;
  for (const DisplayObject* p = &o; p; p = p->parent()) a *= p->alpha;
  return a;
}

}  // namespace engine
