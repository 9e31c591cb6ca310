#include "design/band.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace stilts {

namespace {

bool Number(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  // The whole string must be consumed, so "1x" fails; isfinite also turns away "inf", "nan" and
  // overflow such as "1e999".
  return end == s.c_str() + s.size() && std::isfinite(out);
}

// A rate's standard error over n races; never 0, so a rate of 0 or 1 is not certain after 5.
double RateError(double p, int n) {
  // A rate of 1 over 5 races counts as 0.98 and gives an error of about 0.063.
  double q = std::clamp(p, 0.02, 0.98);
  return std::sqrt(q * (1 - q) / std::max(n, 1));
}

}  // namespace

bool ParseRange(const std::string& text, Range& out) {
  size_t dots = text.find("..");
  if (dots == std::string::npos) return false;
  // An open end keeps its huge bound: "0.2.." becomes 0.2 to 1e9.
  Range r{-1e9, 1e9};
  std::string lo = text.substr(0, dots), hi = text.substr(dots + 2);
  if (lo.empty() && hi.empty()) return false;
  if (!lo.empty() && !Number(lo, r.lo)) return false;
  if (!hi.empty() && !Number(hi, r.hi)) return false;
  if (r.lo > r.hi) return false;
  // `out` is written only on success, so a failed parse leaves the caller's range intact.
  out = r;
  return true;
}

std::string ToString(const Range& r) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g..%g", r.lo, r.hi);
  return buf;
}

double BotMax(const LevelStats& s) {
  return *std::max_element(s.botWinRates.begin(), s.botWinRates.end());
}

bool Inside(const Band& b, const LevelStats& s) {
  if (!b.win.Contains(s.playerWinRate)) return false;
  if (b.winOnly) return true;
  return BotMax(s) <= b.botMax && b.seconds.Contains(s.meanRaceSeconds) && s.stuckRaces == 0;
}

double Violation(const Band& b, const LevelStats& s) {
  double p = s.playerWinRate;
  double v = std::max(0.0, b.win.lo - p) + std::max(0.0, p - b.win.hi);
  if (b.winOnly) return v;
  v += std::max(0.0, BotMax(s) - b.botMax);
  // 10 s out of the time band weighs as much as 0.1 of win rate.
  double t = s.meanRaceSeconds;
  v += (std::max(0.0, b.seconds.lo - t) + std::max(0.0, t - b.seconds.hi)) / 100;
  // One stuck race in 20 adds 0.1.
  v += 2.0 * s.stuckRaces / std::max(s.races, 1);
  return v;
}

bool Settled(const Band& b, const LevelStats& s, double z) {
  auto clear = [&](double value, double edge, double error) {
    return std::abs(value - edge) >= z * error;
  };
  // A rate's edge at 0 or 1 cannot be crossed: a player who wins every race is inside 0..1.
  auto clearRate = [&](double rate, double edge) {
    return edge <= 0 || edge >= 1 || clear(rate, edge, RateError(rate, s.races));
  };
  if (!clearRate(s.playerWinRate, b.win.lo) || !clearRate(s.playerWinRate, b.win.hi)) return false;
  if (b.winOnly) return true;
  if (!clearRate(BotMax(s), b.botMax)) return false;
  // Race times vary by a few seconds; their mean's error shrinks the same way.
  double spread = 3.0 / std::sqrt(std::max(s.races, 1));
  return clear(s.meanRaceSeconds, b.seconds.lo, spread) &&
         clear(s.meanRaceSeconds, b.seconds.hi, spread);
}

}  // namespace stilts
