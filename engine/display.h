#pragma once
/// The display tree: groups with ordered children, images, two-frame sprites, texts and
/// rectangles. Every object is centred on its position (a group's origin is its position),
/// owned by its parent group, and destroyed with it. Other code refers to objects through
/// Ref<T>, which turns empty the moment its object is removed from the tree.
///
/// Index: Ref, TouchEvent, UserData, DisplayObject, Group, Image, Sprite, Text, Rect, Stage.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/types.h"

namespace engine {

class DisplayObject;
class Group;
class Stage;

/// A weak reference to a display object: get() is null once the object has been removed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(T* object);                   // NOLINT: a Ref is made from any live object pointer
  Ref(T& object) : Ref(&object) {}  // NOLINT
  template <class U>
  Ref(const Ref<U>& other) : anchor_(other.anchor_) {  // NOLINT: upcast
    static_assert(std::is_base_of_v<T, U>);
  }

  /// The object, or null when it is gone (or the Ref was never set).
  T* get() const {
    auto a = anchor_.lock();
    return a ? static_cast<T*>(*a) : nullptr;
  }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  /// True when both refer to the same live object, or both are empty.
  bool operator==(const Ref& o) const { return get() == o.get(); }
  /// True when this refers to exactly this object.
  bool is(const DisplayObject* object) const { return get() && static_cast<const DisplayObject*>(get()) == object; }
  void reset() { anchor_.reset(); }

 private:
  template <class U>
  friend class Ref;
  std::weak_ptr<DisplayObject*> anchor_;
};

/// One phase of a touch as handlers see it. Coordinates are content units. A touch ends either
/// Ended (the finger was lifted: act on it) or Cancelled (the platform took the touch away, at
/// the last point the finger was seen: undo what it started and act on nothing).
struct TouchEvent {
  enum class Phase { Began, Moved, Ended, Cancelled };
  Phase phase = Phase::Began;
  float x = 0, y = 0;               ///< where the finger is now
  float xStart = 0, yStart = 0;     ///< where this touch began
  double time = 0;                  ///< clock time of the phase, ms
  DisplayObject* target = nullptr;  ///< the object whose handler is called; null for screen-wide handlers
};

/// Game data that a display object carries (a block's cell, a palette colour). The dump calls
/// describe() to show it.
class UserData {
 public:
  virtual ~UserData() = default;
  /// Adds this data's fields to a JSON object in the state dump.
  virtual void describe(nlohmann::json& fields) const = 0;
};

/// What every display object has: position, scale, opacity, tint, visibility and an optional
/// touch handler.
class DisplayObject {
 public:
  enum class Kind { Group, Image, Sprite, Text, Rect };

  virtual ~DisplayObject();
  DisplayObject(const DisplayObject&) = delete;
  DisplayObject& operator=(const DisplayObject&) = delete;

  virtual Kind kind() const = 0;

  float x = 0, y = 0;  ///< position in the parent, content units
  float xScale = 1, yScale = 1;
  float alpha = 1;  ///< opacity from 0 to 1
  bool visible = true;
  Color tint{1, 1, 1, 1};  ///< fill colour multiplied into the object's pixels

  /// Called for each touch phase while the finger is over this object (see Touches).
  std::function<void(const TouchEvent&)> onTouch;
  /// A control the keyboard's focus ring can land on (see FocusRing).
  bool focusable = false;

  /// Sets x and y together.
  void setPosition(float px, float py) { x = px, y = py; }
  /// Sets both scales.
  void setScale(float s) { xScale = yScale = s; }
  /// Sets the tint's colour, keeping its alpha.
  void setTint(float r, float g, float b) { tint = {r, g, b, tint.a}; }

  /// Size before scaling, in content units (a group: the box around its visible children).
  virtual Size size() const = 0;
  /// The box this object covers in its own units, before its position and scale apply:
  /// centred on 0 for everything but groups, whose box is that of their visible children.
  virtual Box box() const;

  /// The group holding this object, or null for the root and for removed objects.
  Group* parent() const { return parent_; }
  Stage& stage() const { return *stage_; }
  /// Removes this object from its parent at once; it is freed at the end of the current
  /// event, and every Ref to it and every callback tied to it is dead from now on.
  void removeSelf();
  /// Moves this object to the end of its parent's children, drawing it above its siblings.
  void toFront();
  /// True while the object is part of the tree.
  bool alive() const { return anchor_ != nullptr; }
  /// The owner token of callbacks that should die with this object.
  Tie tie() const { return Tie(std::weak_ptr<DisplayObject*>(anchor_)); }

  /// Attaches game data, replacing any earlier data.
  void setData(std::unique_ptr<UserData> data) { data_ = std::move(data); }
  /// The attached data if it is of type T.
  template <class T>
  T* data() const {
    return dynamic_cast<T*>(data_.get());
  }
  UserData* userData() const { return data_.get(); }

 protected:
  explicit DisplayObject(Stage& stage) : stage_(&stage) {}

 private:
  friend class Group;
  template <class T>
  friend class Ref;
  /// Kills every Ref and callback of this object (and, for a group, its children).
  virtual void expire();

  Stage* stage_;
  Group* parent_ = nullptr;
  std::shared_ptr<DisplayObject*> anchor_ = std::make_shared<DisplayObject*>(this);
  std::unique_ptr<UserData> data_;
};

template <class T>
Ref<T>::Ref(T* object) {
  if (object) anchor_ = object->anchor_;
}

class Image;
class Sprite;
class Text;
class Rect;

/// The style of a text object.
struct TextStyle {
  std::string font;     ///< font name, the file name without ".ttf"
  float size = 24;      ///< font size, content units
  float wrapWidth = 0;  ///< wrap at this width; 0 keeps the text on one line
  enum class Align { Left, Center, Right } align = Align::Center;
};

/// Sets t to s, or where s would be wider than room, to as much of it as fits, cut at a
/// character with an ellipsis where the rest was (at the end; with keepEnd, at the start).
void fitText(Text& t, const std::string& s, float room, bool keepEnd = false);

/// A group: ordered children, drawn first to last.
class Group : public DisplayObject {
 public:
  explicit Group(Stage& stage) : DisplayObject(stage) {}
  ~Group() override;
  Kind kind() const override { return Kind::Group; }
  Size size() const override;
  Box box() const override;

  /// Children in drawing order. Removing a child changes this list at once.
  const std::vector<std::unique_ptr<DisplayObject>>& children() const { return children_; }
  std::size_t count() const { return children_.size(); }
  DisplayObject& child(std::size_t i) const { return *children_[i]; }

  Group& addGroup();
  /// An image from a file name, shown at width x height content units.
  Image& addImage(const std::string& file, float width, float height);
  /// A sprite cut from a sheet of frames stacked vertically, each frameWidth x frameHeight.
  Sprite& addSprite(const std::string& file, float frameWidth, float frameHeight, int frames);
  Text& addText(const std::string& text, const TextStyle& style, Color color = {1, 1, 1, 1});
  Rect& addRect(float width, float height, Color fill);

  /// Adds an object built elsewhere (a widget) and returns it.
  template <class T>
  T& add(std::unique_ptr<T> object) {
    T& ref = *object;
    attach(std::move(object));
    return ref;
  }
  /// Moves an object of another group (or of this one) to the end of this group.
  void adopt(DisplayObject& object);
  /// Removes a child (see DisplayObject::removeSelf).
  void remove(DisplayObject& object);
  /// Removes every child.
  void clear();
  /// Moves a child to the front (end) or to the back (start) of the drawing order.
  void toFront(DisplayObject& object);
  void toBack(DisplayObject& object);
  using DisplayObject::toFront;

 private:
  void attach(std::unique_ptr<DisplayObject> object);
  std::unique_ptr<DisplayObject> detach(DisplayObject& object);
  void expire() override;
  std::vector<std::unique_ptr<DisplayObject>> children_;
};

/// A picture from a file, shown at a set size in content units.
class Image : public DisplayObject {
 public:
  Image(Stage& stage, std::string picture, float w, float h)
      : DisplayObject(stage), file(std::move(picture)), width(w), height(h) {}
  Kind kind() const override { return Kind::Image; }
  Size size() const override { return {width, height}; }
  std::string file;
  float width, height;
};

/// Frames cut from one sheet, stacked top to bottom; one shows at a time.
class Sprite : public DisplayObject {
 public:
  Sprite(Stage& stage, std::string sheet, float frameW, float frameH, int frameCount)
      : DisplayObject(stage), file(std::move(sheet)), frameWidth(frameW), frameHeight(frameH), frames(frameCount) {}
  Kind kind() const override { return Kind::Sprite; }
  Size size() const override { return {frameWidth, frameHeight}; }
  /// Shows frame n, counted from 1; out-of-range values are clamped.
  void setFrame(int n);
  int frame() const { return frame_; }
  std::string file;
  float frameWidth, frameHeight;
  int frames;

 private:
  int frame_ = 1;
};

/// A text in a font, measured by the backend so that labels can be placed by its width.
class Text : public DisplayObject {
 public:
  Text(Stage& stage, std::string text, TextStyle style, Color textColor);
  Kind kind() const override { return Kind::Text; }
  Size size() const override { return measured_; }
  const std::string& text() const { return text_; }
  /// Changes the text and measures it again.
  void setText(const std::string& text);
  /// Wraps the text at another width (0: one line) and measures it again.
  void setWrapWidth(float width);
  const TextStyle& style() const { return style_; }
  Color color;  ///< the text's own colour; the tint multiplies into it

 private:
  std::string text_;
  TextStyle style_;
  Size measured_;
};

/// A filled rectangle.
class Rect : public DisplayObject {
 public:
  Rect(Stage& stage, float w, float h, Color colour) : DisplayObject(stage), width(w), height(h), fill(colour) {}
  Kind kind() const override { return Kind::Rect; }
  Size size() const override { return {width, height}; }
  float width, height;
  Color fill;
};

/// Measures text for layout; the backend supplies it (real fonts), tests a fake.
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  /// Width and height in content units of the text as it will be drawn.
  virtual Size measure(const std::string& text, const TextStyle& style) = 0;
};

/// An object's placement on the screen: content = scale * local + offset, per axis.
struct Placement {
  double sx = 1, sy = 1, tx = 0, ty = 0;
  /// The placement of a child whose own position and scale are given.
  Placement then(const DisplayObject& o) const { return {sx * o.xScale, sy * o.yScale, tx + sx * o.x, ty + sy * o.y}; }
};

/// The root of the tree: a layer for the scenes and, above it, one for modal overlays.
class Stage {
 public:
  explicit Stage(TextMeasurer& measurer);
  ~Stage();
  Group& root() { return *root_; }
  /// Scenes put their views here.
  Group& sceneLayer() { return *sceneLayer_; }
  /// Alerts and the share popup are drawn here, above every scene.
  Group& overlayLayer() { return *overlayLayer_; }
  TextMeasurer& measurer() { return measurer_; }

  /// Frees the objects removed since the last sweep; the engine calls it after every event.
  void sweep();
  /// Keeps a removed object until the next sweep.
  void bury(std::unique_ptr<DisplayObject> object) { graveyard_.push_back(std::move(object)); }

 private:
  TextMeasurer& measurer_;
  std::unique_ptr<Group> root_;
  Group* sceneLayer_;
  Group* overlayLayer_;
  std::vector<std::unique_ptr<DisplayObject>> graveyard_;
};

/// The placement of an object on the screen, all parents included.
Placement placementOf(const DisplayObject& o);
/// True when the object and all its parents are visible.
bool visibleOnScreen(const DisplayObject& o);
/// Opacity on screen: the object's alpha times its parents'.
float alphaOnScreen(const DisplayObject& o);

}  // namespace engine
