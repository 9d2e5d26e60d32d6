#pragma once
/// Tweens of a display object's x, y, xScale, yScale and alpha on the engine's clock. A tween
/// takes its start values when its delay has passed, moves every frame, writes its end values
/// exactly when its time is up and then calls its completion once. A tween dies with its object.
///
/// One property of an object is driven by one tween at a time, the one asked for last. When a
/// tween starts moving, it takes over its properties from any older tween of the object, from
/// the values as they stand: the older one no longer writes them, not even its end value. An
/// older tween still waiting for its delay loses them at once, so it can never start later and
/// undo the newer one. A tween left with nothing to move is dropped without its completion (its
/// animation never finished); one that keeps other properties runs on and completes as usual.
/// So a slide-out asked for while the slide-in is under way starts from wherever the slide-in
/// has got to, and nobody needs to cancel the first.

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "engine/clock.h"
#include "engine/display.h"
#include "engine/easing.h"

namespace engine {

/// What a tween changes and how; unset values are left alone.
struct TweenDef {
  std::optional<float> x, y, xScale, yScale, alpha;
  double time = 500;  ///< duration, ms
  double delay = 0;   ///< wait before starting, ms
  Easing easing = Easing::Linear;
  std::function<void()> onComplete;  ///< called once, at the end, if the object still exists

  // Fluent setters, for readable one-line tweens:
  //   tweens.to(block, TweenDef().toScale(s).over(300).after(delay).ease(Easing::OutExpo));
  TweenDef& toX(float v) {
    x = v;
    return *this;
  }
  TweenDef& toY(float v) {
    y = v;
    return *this;
  }
  TweenDef& toScale(float s) {
    xScale = yScale = s;
    return *this;
  }
  TweenDef& toAlpha(float v) {
    alpha = v;
    return *this;
  }
  TweenDef& over(double ms) {
    time = ms;
    return *this;
  }
  TweenDef& after(double ms) {
    delay = ms;
    return *this;
  }
  TweenDef& ease(Easing e) {
    easing = e;
    return *this;
  }
  TweenDef& then(std::function<void()> fn) {
    onComplete = std::move(fn);
    return *this;
  }
};

/// A set of the properties a tween moves, to stop some of an object's tweens and not others.
enum Property : unsigned {
  PropX = 1u << 0,
  PropY = 1u << 1,
  PropXScale = 1u << 2,
  PropYScale = 1u << 3,
  PropAlpha = 1u << 4,
  PropPosition = PropX | PropY,
  PropScale = PropXScale | PropYScale,
  PropAll = PropPosition | PropScale | PropAlpha,
};
using Properties = unsigned;

class Tweens {
 public:
  explicit Tweens(Clock& clock) : clock_(clock) {}
  Tweens(const Tweens&) = delete;
  Tweens& operator=(const Tweens&) = delete;

  /// Starts a tween of object; returns its id.
  TweenId to(DisplayObject& object, TweenDef def);
  /// Stops a tween where it stands, without its completion.
  void cancel(TweenId id);
  /// Stops the object's tweens of these properties where they stand (a finger taking a block
  /// from its fall stops the fall, not its grow). A tween left with nothing to move is dropped
  /// without its completion.
  void stop(const DisplayObject& object, Properties which);
  /// True while the tween has not finished.
  bool running(TweenId id) const { return tweens_.count(id) != 0; }
  /// True while the object has an unfinished tween.
  bool animating(const DisplayObject& object) const;
  /// True while any tween has started and not finished (its object still there).
  bool moving() const;

  /// Maps the object's x and y, and the start and end of every tween of them, through fx and
  /// fy: a screen laid out again moves what it placed, and a slide under way goes on to where
  /// its end stands now.
  void remap(DisplayObject& object, const std::function<float(float)>& fx, const std::function<float(float)>& fy);

  /// Moves every started tween to the clock's time; the engine calls it at each frame.
  void update();

 private:
  struct Values {
    float x = 0, y = 0, xScale = 1, yScale = 1, alpha = 1;
  };
  struct Tween {
    Ref<DisplayObject> target;
    TweenDef def;
    Values from;
    Properties moves = 0;  // what it still drives; taken away by a newer tween
    double start = 0;
    bool started = false;
    TimerId timer;  // the start timer, then the end timer
  };

  void begin(TweenId id);
  void finish(TweenId id);
  /// Takes the properties away from the object's other tweens (those started, or all).
  void release(TweenId except, const DisplayObject& object, Properties which, bool startedOnly);
  static void apply(DisplayObject& o, const Tween& t, double progress);

  Clock& clock_;
  TweenId nextId_{1};
  std::map<TweenId, Tween> tweens_;
};

/// A map of positions through pairs of (before, after): between two pairs it is linear, beyond
/// the outermost it moves as the nearest pair does. A layer's places (in view, out of view)
/// taken from one layout to the next, and everywhere between them.
std::function<float(float)> through(std::vector<std::pair<float, float>> pairs);

}  // namespace engine
