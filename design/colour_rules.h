// The rules that keep a level's colours readable on a small screen, beside the fairness rules:
// the floor stands out from the sky behind it, every bar's hazard stripes from the floor under
// it, and every step, hill or trench from the floor around it. Colours are compared as a
// distance in CIELAB (CIE76 ΔE, sRGB under D65): about 2 is the least a trained eye tells
// apart, 25 reads as another colour at a glance, 50 as a strong contrast.
#pragma once

#include <string>
#include <vector>

#include "data/level_data.h"
#include "data/theme_data.h"

namespace stilts {

struct ColourRules {
  /// Every floor piece against the theme's horizon, which is what lies behind the track ahead.
  float trackSky = 30;
  /// The nearer of a bar's two stripes against the floor: one stripe may sink into it, as long
  /// as the other stands out.
  float stripeTrack = 40;
  /// The two stripes against each other, so the bar reads as striped at all.
  float stripesApart = 50;
  /// A bar drawn in its own colour (a turned wall) against the floor.
  float barTrack = 30;
  /// A step, a ramp or a trench floor against the level's floor.
  float stepGround = 35;
};

/// CIE76 colour difference of two sRGB colours (alpha ignored).
float ColourDistance(Color a, Color b);

/// Every rule the level, seen in `theme`, breaks: one line each naming the piece and both
/// distances. Empty when it reads.
std::vector<std::string> ColourProblems(const LevelData& level, const ThemeData& theme,
                                        const ColourRules& rules = {});
/// The same for the theme's own palette (the colours the generator lays), so a generated level
/// is readable by construction.
std::vector<std::string> ThemeColourProblems(const ThemeData& theme, const ColourRules& rules = {});

}  // namespace stilts
