/*
 * Lets the keyboard move a ring between controls and press the one inside it. The list of controls
 * is not stored: controls() rebuilds it from the display tree for each move, and reachable()
 * decides what belongs by asking the touch routing itself. Lasting state is just two references,
 * to the focused control and to the frame, checked for null before use. follow() repeats the
 * reachability test, so a control that gets hidden or covered loses the ring without telling
 * anyone.
 */
#include "engine/focus.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr float ringPad = 6;    // between the control's box and the frame
constexpr float ringWidth = 4;  // of the frame's sides
constexpr float rowSlack = 20;  // centres this close in height stand in one row

struct ScreenBox {
  double x1, y1, x2, y2;
  double cx() const { return (x1 + x2) / 2; }
  double cy() const { return (y1 + y2) / 2; }
};

// Ordering the edges keeps x1 <= x2 and y1 <= y2 for mirrored objects too, which the width and
// height in follow() rely on.
ScreenBox screenBox(const DisplayObject& o) {
  Placement p = placementOf(o);
  Box b = o.box();
  double x1 = p.tx + p.sx * b.minX, x2 = p.tx + p.sx * b.maxX;
  double y1 = p.ty + p.sy * b.minY, y2 = p.ty + p.sy * b.maxY;
  return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// Collects in tree order, a parent before its children. An invisible group cuts off its whole
// subtree, and an object without a touch handler is left out because Enter would have nothing to
// press.
void eachFocusable(DisplayObject& o, std::vector<DisplayObject*>& out) {
  if (!o.visible) return;
  if (o.focusable && o.onTouch) out.push_back(&o);
  if (o.kind() == DisplayObject::Kind::Group)
    for (auto& child : static_cast<Group&>(o).children()) eachFocusable(*child, out);
}

}  // namespace

FocusRing::FocusRing(Stage& stage, Touches& touches, float areaW, float areaH)
    : stage_(stage), touches_(touches), areaW_(areaW), areaH_(areaH) {}

bool FocusRing::reachable(DisplayObject& o) const {
  if (!visibleOnScreen(o) || alphaOnScreen(o) <= 0) return false;
  ScreenBox b = screenBox(o);
  auto x = static_cast<float>(b.cx()), y = static_cast<float>(b.cy());
  if (x < 0 || y < 0 || x > areaW_ || y > areaH_) return false;
  // A touch at its centre must reach it: this also keeps out what a modal overlay covers.
  auto hits = touches_.hits(x, y);
  return std::find(hits.begin(), hits.end(), &o) != hits.end();
}

std::vector<DisplayObject*> FocusRing::controls() const {
  std::vector<DisplayObject*> found;
  Group* root = touches_.modalRoot() ? touches_.modalRoot() : &stage_.root();
  eachFocusable(*root, found);
  std::erase_if(found, [this](DisplayObject* o) { return !reachable(*o); });
  std::vector<std::pair<ScreenBox, DisplayObject*>> boxed;
  for (DisplayObject* o : found) boxed.emplace_back(screenBox(*o), o);
  // Stable, so controls with equal centres keep their tree order and Tab visits them in the same
  // sequence each time.
  std::stable_sort(boxed.begin(), boxed.end(), [](auto& a, auto& b) { return a.first.cy() < b.first.cy(); });
  // Rows first, then left to right within a row.
  std::size_t rowStart = 0;
  // Goes one step past the end so that the last row is sorted as well. A row is measured from its
  // topmost control, not from the previous one: centres at 100, 115 and 125 give a row of the
  // first two, and 125 starts another, being 25 below 100.
  for (std::size_t i = 1; i <= boxed.size(); ++i) {
    if (i < boxed.size() && boxed[i].first.cy() - boxed[rowStart].first.cy() < rowSlack) continue;
    std::stable_sort(boxed.begin() + static_cast<std::ptrdiff_t>(rowStart),
                     boxed.begin() + static_cast<std::ptrdiff_t>(i),
                     [](auto& a, auto& b) { return a.first.cx() < b.first.cx(); });
    rowStart = i;
  }
  std::vector<DisplayObject*> out;
  for (auto& [box, o] : boxed) out.push_back(o);
  return out;
}

bool FocusRing::key(const KeyEvent& e) {
  if (e.ctrl || e.alt) return false;
  bool forward = e.key == Key::Right || e.key == Key::Down || (e.key == Key::Tab && !e.shift);
  bool backward = e.key == Key::Left || e.key == Key::Up || (e.key == Key::Tab && e.shift);
  if (e.key == Key::Enter) {
    DisplayObject* control = focused();
    // Tested again here because the control may have been covered or moved since the last frame
    // placed the ring.
    if (!control || !reachable(*control)) return false;
    ScreenBox b = screenBox(*control);
    // The press counts as used even when keyTap() makes no touch because a finger is down.
    keyTap(touches_, static_cast<float>(b.cx()), static_cast<float>(b.cy()), e.time);
    return true;
  }
  if (!forward && !backward) return false;
  std::vector<DisplayObject*> list = controls();
  if (list.empty()) {
    hide();
    return false;
  }
  // With the ring hidden focused() is null, which is not in the list, so this case and that of a
  // control no longer reachable both start from an end of the list.
  auto at = std::find(list.begin(), list.end(), focused());
  DisplayObject* next;
  if (at == list.end())
    // The first press shows the ring on the first control (the last, going backwards).
    next = forward ? list.front() : list.back();
  else if (forward)
    next = at + 1 == list.end() ? list.front() : *(at + 1);
  else
    next = at == list.begin() ? list.back() : *(at - 1);
  focus(*next);
  return true;
}

void FocusRing::focus(DisplayObject& control) {
  focused_ = Ref<DisplayObject>(control);
  if (!frame_) {
    // Dark under light, so the ring shows on any background.
    Group& g = stage_.root().addGroup();
    // follow() relies on this order: child 0 is the dark frame and child 1 the light one above it.
    addFrame(g, {0, 0, 0, 0.6f});
    addFrame(g, {1, 1, 1, 1});
    frame_ = Ref<Group>(g);
  }
  follow();
}

// Clearing frame_ makes the next focus() build a new frame. Calling this with no ring shown does
// nothing.
void FocusRing::hide() {
  if (Group* g = frame_.get()) g->removeSelf();
  frame_.reset();
  focused_.reset();
}

void FocusRing::follow() {
  Group* g = frame_.get();
  if (!g) return;
  DisplayObject* control = focused_.get();
  if (!control || !reachable(*control)) return hide();
  // Objects added to the root since the last frame would otherwise cover the ring.
  g->toFront();
  ScreenBox b = screenBox(*control);
  auto w = static_cast<float>(b.x2 - b.x1) + 2 * ringPad, h = static_cast<float>(b.y2 - b.y1) + 2 * ringPad;
  g->setPosition(static_cast<float>(b.cx()), static_cast<float>(b.cy()));
  // The dark sides are 8 thick and the light ones 4 on the same centre line, which leaves 2 units
  // of dark on either side of the light.
  sizeFrame(static_cast<Group&>(g->child(0)), w, h, ringWidth + 4);
  sizeFrame(static_cast<Group&>(g->child(1)), w, h, ringWidth);
}

Group& addFrame(Group& parent, Color c) {
  Group& frame = parent.addGroup();
  for (int i = 0; i < 4; ++i) frame.addRect(1, 1, c);
  return frame;
}

// Each side is centred on the edge of the w by h box, and the extra thickness in its length closes
// the corners: for w 112 and thickness 4, the top spans -58 to 58, and the left side, centred at
// -56, starts at -58 too.
void sizeFrame(Group& frame, float w, float h, float thickness) {
  // Top, bottom, left, right.
  const float sides[4][4] = {{0, -h / 2, w + thickness, thickness},
                             {0, h / 2, w + thickness, thickness},
                             {-w / 2, 0, thickness, h + thickness},
                             {w / 2, 0, thickness, h + thickness}};
  for (std::size_t i = 0; i < 4 && i < frame.count(); ++i) {
    auto& side = static_cast<Rect&>(frame.child(i));
    side.setPosition(sides[i][0], sides[i][1]);
    side.width = sides[i][2];
    side.height = sides[i][3];
  }
}

// Calls Touches directly instead of Engine::touchBegan(), which would hide the ring and report a
// touch to the input listeners besides the key, so a replay would tap twice.
bool keyTap(Touches& touches, float x, float y, double t) {
  if (touches.down()) return false;
  touches.began(x, y, t);
  touches.ended(x, y, t);
  return true;
}

}  // namespace engine
