/*
 * Converts a remembered window place to and from JSON and works out window sizes and an opening
 * rectangle that suit the displays. Reading refuses numbers that are fractional or out of range.
 * Restoring raises the size to the minimum, picks a display, then shrinks and moves the rectangle
 * into it. The minimum and the restored size share one shrinking step, and nothing is kept between
 * calls.
 */
#include "engine/sdl/window_place.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::sdl {

namespace {

// Sizes beyond this are not a window anyone had.
constexpr int largestSide = 32768;

std::optional<int> wholeNumber(const nlohmann::json& j, const char* key, int least, int most) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number()) return std::nullopt;
  // Read as a double so that 800.0 passes and 800.5 does not; the range check comes before the
  // cast, which is undefined for values an int cannot hold.
  double v = it->get<double>();
  if (!std::isfinite(v) || v != std::floor(v) || v < least || v > most) return std::nullopt;
  return static_cast<int>(v);
}

bool overlapsTop(const DesktopRect& window, const DesktopRect& area) {
  // The title bar is what the player drags: the window's top edge must be reachable.
  int top = window.y;
  return top >= area.y && top < area.y + area.height && window.x < area.x + area.width &&
         window.x + window.width > area.x;
}

}  // namespace

std::optional<WindowPlace> windowPlaceFromJson(const nlohmann::json& j) {
  if (!j.is_object()) return std::nullopt;
  auto w = wholeNumber(j, "width", 1, largestSide), h = wholeNumber(j, "height", 1, largestSide);
  if (!w || !h) return std::nullopt;
  WindowPlace p;
  p.width = *w, p.height = *h;
  auto x = wholeNumber(j, "x", -largestSide, largestSide), y = wholeNumber(j, "y", -largestSide, largestSide);
  // A lone coordinate is dropped, leaving the place unset while the size still counts.
  if (x && y) p.x = x, p.y = y;
  if (auto it = j.find("fullscreen"); it != j.end() && it->is_boolean()) p.fullscreen = it->get<bool>();
  return p;
}

nlohmann::json windowPlaceToJson(const WindowPlace& place) {
  nlohmann::json j = {{"width", place.width}, {"height", place.height}, {"fullscreen", place.fullscreen}};
  if (place.x && place.y) j["x"] = *place.x, j["y"] = *place.y;
  return j;
}

PixelSize fitInto(PixelSize want, PixelSize usable) {
  if (usable.width <= 0 || usable.height <= 0 || want.width <= 0 || want.height <= 0) return want;
  if (want.width <= usable.width && want.height <= usable.height) return want;
  // The tighter side sets the scale: 1000x500 into 800x600 gives k = 0.8 and so 800x400. Rounding
  // down keeps the result inside, and a very thin side stays at least 1.
  double k = std::min(static_cast<double>(usable.width) / want.width, static_cast<double>(usable.height) / want.height);
  return {std::max(1, static_cast<int>(std::floor(want.width * k))),
          std::max(1, static_cast<int>(std::floor(want.height * k)))};
}

PixelSize minimumWindowSize(Size content, PixelSize usable) {
  if (content.width <= 0 || content.height <= 0) content = {designWidth, designHeight};
  PixelSize least{static_cast<int>(std::ceil(content.width / 2)), static_cast<int>(std::ceil(content.height / 2))};
  return fitInto(least, usable);
}

std::optional<DesktopRect> restoredRect(const WindowPlace& place, const std::vector<DesktopRect>& usable,
                                        PixelSize minimum) {
  if (place.width <= 0 || place.height <= 0) return std::nullopt;
  // The minimum is applied before the fit, so on a small display the fit has the last word.
  DesktopRect r{0, 0, std::max(place.width, minimum.width), std::max(place.height, minimum.height)};
  const DesktopRect* home = nullptr;
  if (place.x && place.y) {
    r.x = *place.x, r.y = *place.y;
    // The first area in list order wins when the window's top spans two displays.
    for (const DesktopRect& area : usable)
      if (overlapsTop(r, area)) {
        home = &area;
        break;
      }
  }
  if (!home && !usable.empty()) {
    // Off every display now (one was unplugged): centred on the first.
    home = &usable.front();
    PixelSize fitted = fitInto({r.width, r.height}, {home->width, home->height});
    r.width = fitted.width, r.height = fitted.height;
    r.x = home->x + (home->width - r.width) / 2;
    r.y = home->y + (home->height - r.height) / 2;
    return r;
  }
  if (home) {
    // Fitting first keeps the size within the area, so the upper bounds below do not fall under
    // the lower ones, as std::clamp requires.
    PixelSize fitted = fitInto({r.width, r.height}, {home->width, home->height});
    r.width = fitted.width, r.height = fitted.height;
    // Kept inside the display it is on, so no edge is out of reach.
    r.x = std::clamp(r.x, home->x, home->x + home->width - r.width);
    r.y = std::clamp(r.y, home->y, home->y + home->height - r.height);
  }
  // With no displays known, the size is only raised to the minimum and the place is the remembered
  // one, or 0, 0.
  return r;
}

}  // namespace engine::sdl
