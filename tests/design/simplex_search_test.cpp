// The calibration's climb: along a narrow tilted ridge, where moving one parameter at a time
// stalls, inside its box and within its budget.
#include "design/simplex_search.h"

#include <gtest/gtest.h>

#include <cmath>

namespace stilts {
namespace {

// Highest at (0.32, 0.18), on a ridge where a slower reaction and a steadier hand trade off: off
// the ridge the value falls 400 times faster than along it.
double Ridge(const std::vector<double>& v) {
  const double across = (v[0] - 0.32) + (v[1] - 0.18), along = (v[0] - 0.32) - (v[1] - 0.18);
  return -(400 * across * across + along * along);
}

TEST(SimplexSearch, ClimbsAlongATiltedRidgeFromAPointOnIt) {
  SimplexOptions o;
  o.lo = {0.1, 0.0};
  o.hi = {0.8, 1.0};
  o.step = {0.04, 0.06};
  o.maxEvaluations = 120;
  o.tolerance = 1.0 / 256;
  // On the ridge, 0.1 away along it: no single parameter's step of the first size climbs.
  const std::vector<double> start = {0.25, 0.25};
  for (int j = 0; j < 2; ++j)
    for (double sign : {1.0, -1.0}) {
      std::vector<double> y = start;
      y[j] += sign * o.step[j];
      ASSERT_LT(Ridge(y), Ridge(start));
    }
  int calls = 0, betters = 0;
  double last = -1e9;
  SimplexResult r = ClimbSimplex(
      start, o,
      [&](const std::vector<double>& v) {
        ++calls;
        return Ridge(v);
      },
      [&](const std::vector<double>&, double value) {
        EXPECT_GT(value, last);
        last = value;
        ++betters;
      });
  EXPECT_NEAR(r.best[0], 0.32, 0.01);
  EXPECT_NEAR(r.best[1], 0.18, 0.01);
  EXPECT_EQ(r.value, Ridge(r.best));
  EXPECT_EQ(r.evaluations, calls);
  EXPECT_LE(calls, o.maxEvaluations);
  EXPECT_GT(betters, 0);
}

TEST(SimplexSearch, StaysInItsBoxAndItsBudget) {
  SimplexOptions o;
  o.lo = {0, 0, 0};
  o.hi = {1, 1, 1};
  o.step = {0.3, 0.3, 0.3};
  o.maxEvaluations = 25;
  o.tolerance = 0;  // never small enough: only the budget ends it
  int calls = 0;
  // Rises without end towards (2, -1, 0.5): the box's corner (1, 0, 0.5) is the best inside.
  SimplexResult r = ClimbSimplex({0.9, 0.1, 0.9}, o, [&](const std::vector<double>& v) {
    ++calls;
    for (size_t j = 0; j < v.size(); ++j) {
      EXPECT_GE(v[j], o.lo[j]);
      EXPECT_LE(v[j], o.hi[j]);
    }
    return 2 * v[0] - v[1] - std::abs(v[2] - 0.5);
  });
  EXPECT_EQ(calls, o.maxEvaluations);
  EXPECT_NEAR(r.best[0], 1, 1e-9);
  EXPECT_NEAR(r.best[1], 0, 1e-9);
  EXPECT_NEAR(r.best[2], 0.5, 0.1);
  EXPECT_THROW(ClimbSimplex({0.5}, o, [](const std::vector<double>&) { return 0.0; }),
               std::invalid_argument);
}

}  // namespace
}  // namespace stilts
