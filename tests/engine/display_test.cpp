// The display tree: weak references, removal, drawing order, boxes, placement and text size.

#include "engine/display.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/fake_backend.h"

namespace engine_tests {
namespace {

using namespace engine;

// Exercises the display tree directly on a stage, with no engine around it. Objects are made by
// their parent group and reached through plain references, while Ref and Tie tell whether an
// object is still alive. Removal ends that life at once but memory is freed only at stage.sweep(),
// so the tests read removed objects before the sweep and not after. The measurer counts its calls,
// which shows when a text is really measured again.
class CountingMeasurer : public testing_support::FakeBackend {
 public:
  Size measure(const std::string& text, const TextStyle& style) override {
    ++calls;
    return FakeBackend::measure(text, style);
  }
  int calls = 0;
};

class DisplayTest : public ::testing::Test {
 protected:
  // The order of these members matters: the stage is built with the measurer, and layer refers
  // into the stage, so each needs the one above it.
  CountingMeasurer measurer;
  Stage stage{measurer};
  Group& layer = stage.sceneLayer();

  // Lists children from back to front as plain addresses, for comparing identity and order only.
  std::vector<const DisplayObject*> order(const Group& g) {
    std::vector<const DisplayObject*> out;
    for (auto& c : g.children()) out.push_back(c.get());
    return out;
  }
};

TEST_F(DisplayTest, RefsAndTiesDieAtRemovalIncludingEveryDescendant) {
  Group& outer = layer.addGroup();
  Group& inner = outer.addGroup();
  Rect& leaf = inner.addRect(1, 1, {});
  Rect& sibling = layer.addRect(1, 1, {});
  Ref<Group> outerRef(outer);
  Ref<Rect> leafRef(leaf);
  Ref<DisplayObject> leafAsBase = leafRef;  // an upcast shares the same life
  Ref<Rect> siblingRef(sibling);
  Tie leafTie = leaf.tie();
  ASSERT_TRUE(leafRef && leafAsBase && leafTie.alive());
  EXPECT_TRUE(leafAsBase.is(&leaf));

  // Only the outermost group is removed; the leaf two levels down must die with it, while the
  // sibling in the layer stays.
  outer.removeSelf();
  // Dead at once, before the sweep frees anything.
  EXPECT_FALSE(outerRef);
  EXPECT_EQ(leafRef.get(), nullptr);
  EXPECT_EQ(leafAsBase.get(), nullptr);
  EXPECT_FALSE(leafTie.alive());
  EXPECT_FALSE(leaf.alive());
  EXPECT_EQ(outer.parent(), nullptr);
  EXPECT_EQ(layer.count(), 1u);
  EXPECT_TRUE(siblingRef);
  // From here the removed objects may be freed, so outer, inner and leaf must not be used any
  // more; the checks on them stand above for that reason.
  stage.sweep();
  EXPECT_TRUE(siblingRef);

  Ref<Rect> never;
  EXPECT_FALSE(never);
  // Two empty references compare equal although they share no object.
  EXPECT_TRUE(never == Ref<Rect>());
}

TEST_F(DisplayTest, ClearRemovesEveryChildAndAnEmptyGroupHasNoSize) {
  Group& g = layer.addGroup();
  Ref<Rect> a(g.addRect(1, 1, {})), b(g.addRect(1, 1, {}));
  g.clear();
  EXPECT_EQ(g.count(), 0u);
  EXPECT_FALSE(a);
  EXPECT_FALSE(b);
  // With no children there are no bounds to subtract, so the size must come out as zero by 0
  // instead of a difference of placeholder limits.
  EXPECT_TRUE(g.box().empty());
  EXPECT_EQ(g.size().width, 0);
  EXPECT_EQ(g.size().height, 0);
  stage.sweep();
}

TEST_F(DisplayTest, ToFrontAndToBackReorderSiblingsOnly) {
  Rect& a = layer.addRect(1, 1, {});
  Rect& b = layer.addRect(1, 1, {});
  Rect& c = layer.addRect(1, 1, {});
  // The last child is the front one, so a, b, c becomes b, c, a. Sending c to the back then gives
  // c, b, a.
  a.toFront();
  EXPECT_EQ(order(layer), (std::vector<const DisplayObject*>{&b, &c, &a}));
  layer.toBack(c);
  EXPECT_EQ(order(layer), (std::vector<const DisplayObject*>{&c, &b, &a}));
  EXPECT_EQ(c.parent(), &layer);
  Group& other = stage.overlayLayer().addGroup();
  Rect& stranger = other.addRect(1, 1, {});
  layer.toFront(stranger);  // not a child: nothing moves
  EXPECT_EQ(order(layer), (std::vector<const DisplayObject*>{&c, &b, &a}));
  EXPECT_EQ(stranger.parent(), &other);
}

TEST_F(DisplayTest, AdoptMovesAnObjectKeepingItAliveButNeverIntoItself) {
  Group& from = layer.addGroup();
  Group& to = layer.addGroup();
  Rect& r = from.addRect(1, 1, {});
  Ref<Rect> ref(r);
  // The same object changes parent, so references taken before the move stay valid; removing and
  // adding anew would have ended them.
  to.adopt(r);
  EXPECT_EQ(r.parent(), &to);
  EXPECT_EQ(from.count(), 0u);
  EXPECT_TRUE(ref);
  Group& child = to.addGroup();
  // child already lies inside to, so the call must leave both parents as they were.
  child.adopt(to);  // would make a cycle
  EXPECT_EQ(to.parent(), &layer);
  EXPECT_EQ(child.parent(), &to);
}

TEST_F(DisplayTest, GroupBoxCoversVisibleChildrenWithTheirScaleAndOffset) {
  Group& g = layer.addGroup();
  g.x = 1000;  // a group's own position and scale are not part of its box
  g.setScale(5);
  Rect& a = g.addRect(10, 20, {});
  a.setPosition(5, 0);
  a.setScale(2);  // covers x -5..15, y -20..20
  Group& nested = g.addGroup();
  nested.setPosition(-30, 40);
  nested.xScale = -0.5f;  // a mirrored group still gives an ordered box
  Rect& b = nested.addRect(8, 4, {});
  b.setPosition(20, 0);  // covers x -30 - 0.5*(16..24) = -42..-38, y 38..42
  Rect& hidden = g.addRect(1000, 1000, {});
  hidden.visible = false;

  // The union of a and the nested group: x from -42 to 15 is 57 wide, y from -20 to 42 is 62 high.
  // If the hidden block counted, it would stretch the box to 500 on each side.
  Box box = g.box();
  EXPECT_FLOAT_EQ(box.minX, -42);
  EXPECT_FLOAT_EQ(box.maxX, 15);
  EXPECT_FLOAT_EQ(box.minY, -20);
  EXPECT_FLOAT_EQ(box.maxY, 42);
  EXPECT_FLOAT_EQ(g.size().width, 57);
  EXPECT_FLOAT_EQ(g.size().height, 62);
  Box leaf = a.box();  // a leaf's box is centred and unscaled
  EXPECT_FLOAT_EQ(leaf.minX, -5);
  EXPECT_FLOAT_EQ(leaf.maxY, 10);
}

TEST_F(DisplayTest, PlacementComposesPositionsScalesAlphaAndVisibility) {
  Group& g = layer.addGroup();
  g.setPosition(100, 50);
  g.setScale(2);
  g.alpha = 0.5f;
  Group& h = g.addGroup();
  h.setPosition(10, -5);
  h.xScale = 3;
  h.alpha = 0.5f;
  Rect& r = h.addRect(4, 4, {});
  r.setPosition(1, 2);
  r.yScale = 0.25f;

  Placement p = placementOf(r);
  // Scales multiply down the tree: across 2 * 3 * 1 = 6, down 2 * 1 * 0.25 = 0.5.
  EXPECT_DOUBLE_EQ(p.sx, 6);
  EXPECT_DOUBLE_EQ(p.sy, 0.5);
  // Each offset is scaled by the groups above it but not by the object's own scale: x is 100 + 2 *
  // 13 = 126, y is 50 + 2 * -3 = 44.
  EXPECT_DOUBLE_EQ(p.tx, 100 + 2 * (10 + 3 * 1));
  EXPECT_DOUBLE_EQ(p.ty, 50 + 2 * (-5 + 1 * 2));
  EXPECT_FLOAT_EQ(alphaOnScreen(r), 0.25f);
  EXPECT_TRUE(visibleOnScreen(r));
  g.visible = false;
  EXPECT_FALSE(visibleOnScreen(r));
  // Hiding a group leaves the flags of its children alone, so showing it again brings back each
  // child's own state.
  EXPECT_TRUE(r.visible);
}

TEST_F(DisplayTest, TextIsSizedByTheMeasurerAndMeasuredAgainWhenItChanges) {
  TextStyle style{"font", 20, 0, TextStyle::Align::Center};
  Text& t = layer.addText("abcd", style);
  // The fake backend gives each character half the font size: 4 * 20 * 0.5 = 40 wide, and one line
  // is 1.2 * 20 = 24 high.
  EXPECT_FLOAT_EQ(t.size().width, 4 * 20 * 0.5f);
  EXPECT_FLOAT_EQ(t.size().height, 24);
  int calls = measurer.calls;
  t.setText("abcdefgh");
  // One change costs exactly one measurement.
  EXPECT_EQ(measurer.calls, calls + 1);
  EXPECT_FLOAT_EQ(t.size().width, 80);
  EXPECT_EQ(t.text(), "abcdefgh");
  // Wrapped text is as wide as the wrap and grows in lines.
  Text& wrapped = layer.addText(std::string(30, 'x'), {"font", 10, 100, TextStyle::Align::Left});
  // Thirty characters at 5 each need 150, more than the wrap of 100, so there are two lines of 12.
  EXPECT_FLOAT_EQ(wrapped.size().width, 100);
  EXPECT_FLOAT_EQ(wrapped.size().height, 2 * 12);
  // The box is centred on the position even for left-aligned text, so 100 wide reaches 50 to the
  // right.
  EXPECT_FLOAT_EQ(wrapped.box().maxX, 50);
}

}  // namespace
}  // namespace engine_tests
