#pragma once
/// Easing curves: pure functions from normalised time t in [0, 1] to progress, with
/// f(0) = 0 and f(1) = 1 exactly.

namespace engine {

enum class Easing { Linear, OutExpo, OutBounce };

/// Progress along the curve at t (clamped to [0, 1]).
double ease(Easing e, double t);

}  // namespace engine
