// The balance band a level is tuned into, and how a measured level sits in it. A target pairs a
// band with the player model that must meet it, so one level can be held to the autopilot's
// band and to a floor on a person's win rate at once.
#pragma once

#include <string>
#include <vector>

#include "headless/players.h"
#include "headless/simulator.h"

namespace stilts {

struct Range {
  double lo = 0, hi = 1;
  bool Contains(double v) const { return v >= lo && v <= hi; }
  double Mid() const { return (lo + hi) / 2; }
};

/// "0.35..0.45", "20..40", "0.2.." (no upper end) or "..0.5"; false for anything else.
bool ParseRange(const std::string& text, Range& out);
std::string ToString(const Range& r);

struct Band {
  Range win{0.25, 0.55};
  double botMax = 0.55;
  Range seconds{20, 40};
  /// Held only to the win range: a second player model need not meet the race-time band.
  bool winOnly = false;
};

struct Target {
  PlayerChoice player;
  Band band;
};

/// Inside the band: player and bots' rates, mean race time, and no stuck race.
bool Inside(const Band& band, const LevelStats& s);
/// How far outside the band, in win-rate units (0 inside); a stuck race weighs heavily.
double Violation(const Band& band, const LevelStats& s);
/// No figure is within `z` standard errors of an edge it must keep to: more races would not
/// change which side it is on.
bool Settled(const Band& band, const LevelStats& s, double z = 2.0);
/// The highest bot win rate.
double BotMax(const LevelStats& s);

}  // namespace stilts
