/*
 * Measures how far apart colours look by turning them into CIELAB points, and collects one line of
 * text for each tested pair that lies closer than its rule allows. ColourProblems tests a level's
 * floor, track pieces and turned bars as they are placed, while ThemeColourProblems tests a
 * palette on its own. Both pass their distances to Check, which appends to the list being built,
 * so an empty list means a pass.
 */
#include "design/colour_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace stilts {

namespace {

struct Lab {
  float l, a, b;
};

// Undoes the sRGB curve, since the XYZ weights hold only for linear light: 0.5 becomes about
// 0.214.
float ToLinear(float c) {
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

Lab ToLab(Color c) {
  const float r = ToLinear(c.r), g = ToLinear(c.g), b = ToLinear(c.b);
  // sRGB to XYZ, each scaled by the D65 white.
  const float x = (0.4124f * r + 0.3576f * g + 0.1805f * b) / 0.95047f;
  // No divisor here: the white's Y is 1, the sum of these three weights.
  const float y = 0.2126f * r + 0.7152f * g + 0.0722f * b;
  const float z = (0.0193f * r + 0.1192f * g + 0.9505f * b) / 1.08883f;
  // Near zero the cube root grows too steep, so a straight line takes over; the two meet at about
  // 0.207. White gives 1 on each axis and so an l of 100, black gives 16/116 and an l of 0.
  auto f = [](float t) { return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 16.0f / 116; };
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// A step, a hill or a trench: anything turned or whose top is not the floor's.
bool StandsOut(const PieceData& p) {
  // The floor's top is taken to be y 0: a piece at y -0.5 and 1 high is floor, one at y -0.2 and
  // 1.6 high tops out at 0.6 and stands out.
  return p.rotation != Vec3{} || std::fabs(p.position.y + p.size.y / 2) > 0.05f;
}

void Check(std::vector<std::string>& out, const std::string& what, float distance, float min) {
  // Compared unrounded, and a distance equal to the minimum passes.
  if (distance >= min) return;
  char line[200];
  std::snprintf(line, sizeof line, "%s: colour distance %.0f, at least %.0f", what.c_str(),
                distance, min);
  out.emplace_back(line);
}

void CheckStripes(std::vector<std::string>& out, const std::string& where, const ThemeData& t,
                  Color floor, const ColourRules& rules) {
  // The larger distance decides: stripes at 10 and 45 from the floor pass a minimum of 40.
  Check(out, where + " against the bars' nearer stripe",
        std::max(ColourDistance(t.stripeA, floor), ColourDistance(t.stripeB, floor)),
        rules.stripeTrack);
}

}  // namespace

float ColourDistance(Color a, Color b) {
  const Lab p = ToLab(a), q = ToLab(b);
  return std::sqrt((p.l - q.l) * (p.l - q.l) + (p.a - q.a) * (p.a - q.a) +
                   (p.b - q.b) * (p.b - q.b));
}

std::vector<std::string> ColourProblems(const LevelData& level, const ThemeData& theme,
                                        const ColourRules& rules) {
  std::vector<std::string> out;
  const std::string sky = "the " + theme.id + " sky";
  Check(out, "the floor against " + sky, ColourDistance(level.groundColor, theme.skyHorizon),
        rules.trackSky);
  CheckStripes(out, "the floor", theme, level.groundColor, rules);
  for (size_t i = 0; i < level.track.size(); ++i) {
    const PieceData& p = level.track[i];
    // A piece in the floor's colour had its sky check above; the step rule covers only pieces with
    // a colour of their own.
    if (p.color == level.groundColor) continue;
    const std::string name = "track piece " + std::to_string(i);
    Check(out, name + " against " + sky, ColourDistance(p.color, theme.skyHorizon), rules.trackSky);
    if (StandsOut(p))
      Check(out, name + " against the floor", ColourDistance(p.color, level.groundColor),
            rules.stepGround);
  }
  for (size_t i = 0; i < level.obstacles.size(); ++i) {
    const PieceData& p = level.obstacles[i];
    // An unturned bar's own colour is not compared; the stripe check above speaks for it.
    if (p.rotation != Vec3{})
      Check(out, "turned bar " + std::to_string(i) + " against the floor",
            ColourDistance(p.color, level.groundColor), rules.barTrack);
  }
  return out;
}

// The stripes' distance from each other is tested here alone, as it depends on the theme and not
// on a level.
std::vector<std::string> ThemeColourProblems(const ThemeData& t, const ColourRules& rules) {
  std::vector<std::string> out;
  const std::string name = "theme " + t.id;
  struct Pair {
    const char* what;
    Color a, b;
    float min;
  };
  for (const Pair& p :
       {Pair{"the track against the sky", t.track, t.skyHorizon, rules.trackSky},
        Pair{"the steps against the sky", t.steps, t.skyHorizon, rules.trackSky},
        Pair{"the ramps against the sky", t.ramps, t.skyHorizon, rules.trackSky},
        Pair{"the steps against the track", t.steps, t.track, rules.stepGround},
        Pair{"the ramps against the track", t.ramps, t.track, rules.stepGround},
        Pair{"the stripes against each other", t.stripeA, t.stripeB, rules.stripesApart},
        Pair{"the bar colour against the track", t.beam, t.track, rules.barTrack}})
    Check(out, name + ": " + p.what, ColourDistance(p.a, p.b), p.min);
  CheckStripes(out, name + ": the track", t, t.track, rules);
  return out;
}

}  // namespace stilts
