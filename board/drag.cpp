#include "board/drag.h"

#include <algorithm>
#include <cmath>

#include "app/rounding.h"

namespace dolve {

void DragGesture::press(Cell home, float x, float y) {
  reset();
  pressed_ = true;
  home_ = home;
  xStart_ = x_ = x;
  yStart_ = y_ = y;
  at_ = homePosition();
}

void DragGesture::moveTo(float x, float y) {
  x_ = x;
  y_ = y;
}

Point DragGesture::homePosition() const {
  return {static_cast<float>(home_.col) * spacing_, static_cast<float>(home_.row) * spacing_};
}

std::optional<Point> DragGesture::step() {
  if (!pressed_) return std::nullopt;
  float dx = x_ - xStart_, dy = y_ - yStart_;
  if (axis_ == Axis::None) {
    if (std::abs(dx) > threshold_)
      axis_ = Axis::Horizontal;
    else if (std::abs(dy) > threshold_)
      axis_ = Axis::Vertical;
    else
      return std::nullopt;
  }
  // The block works from its own cell, at most one cell either way along the locked axis.
  Point home = homePosition();
  at_ = home;
  if (axis_ == Axis::Horizontal)
    at_.x = std::clamp(home.x + dx, home.x - spacing_, home.x + spacing_);
  else
    at_.y = std::clamp(home.y + dy, home.y - spacing_, home.y + spacing_);
  return at_;
}

std::string DragGesture::direction() const {
  switch (axis_) {
    case Axis::Horizontal:
      return "horz";
    case Axis::Vertical:
      return "vert";
    case Axis::None:
      break;
  }
  return {};
}

Cell DragGesture::target() const {
  if (!dragging()) return home_;
  // Halves round up: exactly half a cell right or down reaches the neighbour, half a cell
  // left or up stays home.
  auto nearest = [this](float v) { return static_cast<int>(mathRound(static_cast<double>(v / spacing_))); };
  return {nearest(at_.x), nearest(at_.y)};
}

}  // namespace dolve
