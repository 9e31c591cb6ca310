// A derivative-free climb to the highest value of a function of a few parameters in a box:
// Nelder and Mead's simplex. Its shape follows the function, so it travels along a ridge where
// moving one parameter at a time stalls, as when a slower reaction and a steadier hand make the
// same player.
#pragma once

#include <functional>
#include <vector>

namespace stilts {

struct SimplexOptions {
  std::vector<double> lo, hi;  // the box
  std::vector<double> step;    // the first simplex's edge along each parameter
  int maxEvaluations = 60;
  /// Done once every corner lies within this share of `step` of the best, each parameter.
  double tolerance = 1.0 / 16;
};

struct SimplexResult {
  std::vector<double> best;
  double value = 0;
  int evaluations = 0;
};

/// Climbs `f` from `start` (clamped into the box), starting a fresh simplex around the best each
/// time one shrinks onto a point, while that finds better. `onBetter`, if set, hears each new best.
SimplexResult ClimbSimplex(
    const std::vector<double>& start, const SimplexOptions& o,
    const std::function<double(const std::vector<double>&)>& f,
    const std::function<void(const std::vector<double>&, double)>& onBetter = nullptr);

}  // namespace stilts
