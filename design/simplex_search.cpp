#include "design/simplex_search.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace stilts {

namespace {

struct Corner {
  std::vector<double> x;
  double value = 0;
};

}  // namespace

SimplexResult ClimbSimplex(
    const std::vector<double>& start, const SimplexOptions& o,
    const std::function<double(const std::vector<double>&)>& f,
    const std::function<void(const std::vector<double>&, double)>& onBetter) {
  const size_t n = start.size();
  if (o.lo.size() != n || o.hi.size() != n || o.step.size() != n || n == 0)
    throw std::invalid_argument("simplex: the box and steps must name every parameter");
  SimplexResult r;
  auto clamp = [&](std::vector<double> x) {
    for (size_t j = 0; j < n; ++j) x[j] = std::clamp(x[j], o.lo[j], o.hi[j]);
    return x;
  };
  auto room = [&] { return r.evaluations < o.maxEvaluations; };
  auto visit = [&](std::vector<double> x) {
    Corner c{clamp(std::move(x)), 0};
    c.value = f(c.x);
    ++r.evaluations;
    if (r.best.empty() || c.value > r.value) {
      r.best = c.x;
      r.value = c.value;
      if (onBetter && r.evaluations > 1) onBetter(r.best, r.value);
    }
    return c;
  };

  auto along = [&](const std::vector<double>& from, const std::vector<double>& to, double t) {
    std::vector<double> x(n);
    for (size_t j = 0; j < n; ++j) x[j] = from[j] + t * (to[j] - from[j]);
    return x;
  };
  // One simplex from `first`, until it shrinks onto a point or the budget is spent.
  auto climb = [&](const Corner& first) {
    std::vector<Corner> s{first};
    for (size_t j = 0; j < n && room(); ++j) {
      std::vector<double> x = s[0].x;
      // A first corner against the box's edge goes the other way.
      x[j] = x[j] + o.step[j] <= o.hi[j] ? x[j] + o.step[j] : x[j] - o.step[j];
      s.push_back(visit(x));
    }
    auto small = [&] {
      for (const Corner& c : s)
        for (size_t j = 0; j < n; ++j)
          if (std::abs(c.x[j] - s[0].x[j]) > o.tolerance * o.step[j]) return false;
      return true;
    };
    while (s.size() == n + 1 && room()) {
      std::sort(s.begin(), s.end(),
                [](const Corner& a, const Corner& b) { return a.value > b.value; });
      if (small()) return;
      std::vector<double> centre(n, 0);
      for (size_t k = 0; k < n; ++k)
        for (size_t j = 0; j < n; ++j) centre[j] += s[k].x[j] / static_cast<double>(n);
      Corner& worst = s[n];
      Corner reflected = visit(along(worst.x, centre, 2));
      if (reflected.value > s[0].value && room()) {
        Corner expanded = visit(along(worst.x, centre, 3));
        worst = expanded.value > reflected.value ? expanded : reflected;
      } else if (reflected.value > s[n - 1].value) {
        worst = reflected;
      } else if (room()) {
        // Outside the reflection when it beat the worst corner, inside otherwise.
        const bool outside = reflected.value > worst.value;
        Corner contracted = visit(along(worst.x, centre, outside ? 1.5 : 0.5));
        if (contracted.value > std::max(worst.value, outside ? reflected.value : worst.value)) {
          worst = contracted;
        } else {
          for (size_t k = 1; k <= n && room(); ++k) s[k] = visit(along(s[0].x, s[k].x, 0.5));
        }
      }
    }
  };
  // A simplex can shrink onto the side of a ridge rather than its top: a fresh one of the first
  // size around the best goes on for as long as that pays.
  Corner first = visit(start);
  for (int round = 0; room(); ++round) {
    const double before = r.value;
    climb(first);
    if (round > 0 && !(r.value > before)) break;
    first = Corner{r.best, r.value};
  }
  return r;
}

}  // namespace stilts
