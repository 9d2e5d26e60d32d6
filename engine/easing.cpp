#include "engine/easing.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

double outExpo(double t) { return t >= 1 ? 1 : 1 - std::pow(2.0, -10 * t); }

// Robert Penner's bounce: four parabolas that touch 1 at the end of each bounce.
double outBounce(double t) {
  constexpr double n = 7.5625, d = 2.75;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5 / d;
    return n * t * t + 0.75;
  }
  if (t < 2.5 / d) {
    t -= 2.25 / d;
    return n * t * t + 0.9375;
  }
  t -= 2.625 / d;
  return n * t * t + 0.984375;
}

}  // namespace

double ease(Easing e, double t) {
  t = std::clamp(t, 0.0, 1.0);
  if (t == 1) return 1;  // exact end whatever the curve's rounding
  switch (e) {
    case Easing::Linear:
      return t;
    case Easing::OutExpo:
      return outExpo(t);
    case Easing::OutBounce:
      return outBounce(t);
  }
  return t;
}

}  // namespace engine
