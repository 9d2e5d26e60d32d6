#pragma once
/// Touch routing. Each phase of a touch goes to every object under the finger that has a
/// handler, front to back, then to the screen-wide handlers. Nothing captures a touch: the
/// ended phase reaches whatever lies under the finger when it is lifted. An object can be hit
/// while it and its parents are visible and it is not fully transparent on screen.
/// Who hears a phase is settled when it starts, whatever the handlers change meanwhile.
/// One finger at a time, as the game expects. A phone has no touches off its screen: a touch
/// that begins outside the visible content area reaches nothing, and one that moves out of it
/// is held at its edge.

#include <functional>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "engine/clock.h"
#include "engine/display.h"

namespace engine {

class Touches {
 public:
  explicit Touches(Stage& stage) : stage_(stage) {}

  /// Adds a handler that hears every phase of every touch; it lives as long as scope does and
  /// hears nothing while a modal overlay that does not contain scope is up.
  ScreenHandlerId addScreenHandler(DisplayObject& scope, std::function<void(const TouchEvent&)> fn);
  void removeScreenHandler(ScreenHandlerId id);

  /// The visible content area, from (0, 0) to (width, height) in content units; until set,
  /// every point counts as inside.
  void setArea(float width, float height) { areaW_ = width, areaH_ = height; }

  /// While set, only objects inside root are touched (a modal overlay); null for none.
  void setModalRoot(Group* root) { modal_ = Ref<Group>(root); }
  /// The modal overlay's root, or null when none is up.
  Group* modalRoot() const { return modal_.get(); }

  void began(float x, float y, double time);
  void moved(float x, float y, double time);
  void ended(float x, float y, double time);
  /// The platform took the touch away: the phase Cancelled, where the finger last was.
  void cancelled(double time);

  /// True between a touch's beginning and its end.
  bool down() const { return down_; }
  /// Where a phase at (x, y) reaches the game, held inside the visible area; nothing when it
  /// reaches nothing: a touch that begins off the screen or while another is down, a move, an
  /// end or a cancel with no touch down. What the game hears, and what a round records.
  std::optional<std::pair<float, float>> taken(TouchEvent::Phase phase, float x, float y) const;

  /// The objects with handlers under (x, y), front to back, as the next phase would reach them.
  std::vector<DisplayObject*> hits(float x, float y) const;

 private:
  struct ScreenHandler {
    ScreenHandlerId id;
    Ref<DisplayObject> scope;
    std::function<void(const TouchEvent&)> fn;
  };
  void deliver(TouchEvent::Phase phase, float x, float y, double time);
  static bool inModalScope(const DisplayObject& o, const Group* root);

  Stage& stage_;
  Ref<Group> modal_;
  std::vector<ScreenHandler> handlers_;
  ScreenHandlerId nextId_{1};
  bool inside(float x, float y) const { return x >= 0 && y >= 0 && x <= areaW_ && y <= areaH_; }
  void holdInside(float& x, float& y) const;

  float areaW_ = std::numeric_limits<float>::infinity(), areaH_ = std::numeric_limits<float>::infinity();
  bool down_ = false;
  float xStart_ = 0, yStart_ = 0, lastX_ = 0, lastY_ = 0;
};

}  // namespace engine
