#include "design/generator.h"

#include <cmath>
#include <stdexcept>

#include "data/level_data.h"
#include "data/theme_data.h"
#include "design/colour_rules.h"
#include "headless/simulator.h"

namespace stilts {

namespace {

using Json = nlohmann::ordered_json;

constexpr double kDegrees = 3.14159265358979 / 180;

// Uniform draws from a counter hashed with the seed: the same on every platform and library.
class Dice {
 public:
  explicit Dice(uint64_t seed) : seed_(seed) {}
  // The top 53 bits fill a double exactly, giving a value from 0 up to but never reaching 1. Int
  // relies on that to stay within `hi`.
  double Uniform() { return static_cast<double>(Mix(seed_, n_++) >> 11) * 0x1.0p-53; }
  double Uniform(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
  // Both ends are included: Int(1, 2) truncates a value below 2 to 0 or 1 and adds 1.
  int Int(int lo, int hi) { return lo + static_cast<int>(Uniform() * (hi - lo + 1)); }
  bool Chance(double p) { return Uniform() < p; }
  template <class T>
  const T& Pick(const std::vector<T>& v) {
    // The list must not be empty: the index would still come out as 0.
    return v[static_cast<size_t>(Int(0, static_cast<int>(v.size()) - 1))];
  }

 private:
  uint64_t seed_, n_ = 0;
};

double Round(double v, double grain = 0.05) {
  return std::round(v / grain) * grain;
}
// Removes the binary residue that rounding to a grain leaves: 3 * 0.05 is 0.15000000000000002, and
// this makes it 0.15 in the written level.
double Round3(double v) {
  return std::round(v * 1000) / 1000;
}

Json Vec(double x, double y, double z) {
  return Json::array({Round3(x), Round3(y), Round3(z)});
}

// `y` is the box's centre, not its top: the ground track uses -0.5 with a height of 1 to put its
// surface at 0.
Json Piece(double y, double z, double height, double length) {
  return Json{{"position", Vec(0, y, z)}, {"size", Vec(10, height, length)}};
}

const Json kBarColor = Json::array({0.93, 0.33, 0.25, 0.85});
const Json kPadColor = Json::array({1.0, 0.78, 0.1, 0.35});
// Placeholders while the pieces are laid; the theme's palette colours them at the end.
const Json kRaisedColor = Json::array({0.62, 0.7, 0.5});
const Json kTrenchColor = Json::array({0.36, 0.5, 0.33});

Json ColourJson(Color c) {
  return Json::array({Round3(c.r), Round3(c.g), Round3(c.b)});
}

// The theme for `seed`, apart from the dice so the level's layout does not hang on the themes
// that happen to be installed.
std::shared_ptr<const ThemeData> ThemeFor(uint64_t seed) {
  const std::vector<std::string> ids = ThemeIds();
  if (ids.empty()) throw std::runtime_error("no themes in " + ThemeDir());
  return SharedThemeData(ThemeFile(ids[Mix(seed, 0x7E3E) % ids.size()]));
}

struct Builder {
  // Only references are kept, so the dice and options must outlive the builder.
  Builder(Dice& d, const ComposeOptions& options) : dice(d), o(options) {}
  Dice& dice;
  const ComposeOptions& o;
  Json track = Json::array(), ramps = Json::array(), bars = Json::array(), pads = Json::array(),
       coins = Json::array();
  // Stays in rising order because sections are placed one after another along z; cutting the track
  // depends on that.
  std::vector<std::pair<double, double>> cuts;  // trench gaps in the upper track
  std::vector<std::pair<double, double>> flat;  // open flat stretches, for coins

  // A bar whose bottom edge stands `clearance` over a floor at `floor`.
  void Bar(double z, double floor) {
    double height = Round(dice.Uniform(6.6, 7.2));
    // With default tuning and rules the gap may be 2.6 to 8.5, so this range makes racers shrink
    // yet leaves room to pass. A clearance of 3.6 and height of 7 over floor 0 put the centre at
    // 7.1.
    double clearance = dice.Uniform(3.45, 3.95);
    Json bar{{"position", Vec(0, Round(floor + clearance + height / 2), z)},
             {"size", Vec(10, height, 1.5)},
             {"color", kBarColor}};
    bars.push_back(bar);
  }

  // Each section starts at z and returns where it ends.
  double Bars(double z) {
    int n = dice.Int(1, 2 + static_cast<int>(2 * o.busy));
    // Bars 1.5 deep at a spacing of 12 leave 10.5 between faces, above the default reactionGap of
    // 9.
    for (int i = 0; i < n; ++i) Bar(z + 12 * i, 0);
    return z + 12 * (n - 1) + 1.5;
  }

  double Step(double z) {
    double top = Round(dice.Uniform(0.75, 1.8)), length = Round(dice.Uniform(25, 40), 1);
    // The box reaches from 1 below the ground to `top`: for 1.5 the centre is 0.25 and the height
    // 2.5. At 1.8 the highest step stays below the default maxStep.
    Json p = Piece((top - 1) / 2, z + length / 2, top + 1, length);
    p["color"] = kRaisedColor;
    track.push_back(p);
    if (dice.Chance(0.6)) Bar(Round(z + length / 2, 0.5), top);
    return z + length;
  }

  double Hill(double z) {
    double rise = Round(dice.Uniform(2.0, 3.5)), angle = dice.Uniform(5.5, 8.0) * kDegrees;
    double run = Round(rise / std::tan(angle), 0.5), top = Round(dice.Uniform(15, 25), 1);
    // The slope is taken again from the rounded run, so the ramp still meets the plateau. A rise
    // of 3 at 6 degrees gives a run of 28.5 and a slope of about 6.01 degrees.
    double slope = std::atan(rise / run), length = std::hypot(run, rise);
    // A ramp's top runs from the floor to the plateau; the box's centre sits half its depth below.
    for (int side : {0, 1}) {
      double mid = side == 0 ? z + run / 2 : z + run + top + run / 2;
      Json r = Piece(rise / 2 - 0.5 * std::cos(slope), mid, 1, length);
      // A negative turn about x rises with z, as FloorAt reads it, so the first ramp climbs and
      // the second descends.
      r["rotation"] = Vec((side == 0 ? -1 : 1) * slope / kDegrees, 0, 0);
      ramps.push_back(r);
    }
    track.push_back(Piece(rise - 0.5, z + run + top / 2, 1, top));
    if (dice.Chance(0.7)) Bar(Round(z + run + top / 2, 0.5), rise);
    return z + 2 * run + top;
  }

  double Trench(double z) {
    double width = Round(dice.Uniform(4, 8), 0.5);
    // Only the gap is noted here; ComposeLevel leaves it out of the upper track and lays the lower
    // floor.
    cuts.push_back({z, z + width});
    return z + width;
  }

  double Bumps(double z) {
    int n = dice.Int(1, 2);
    for (int i = 0; i < n; ++i) {
      double at = z + 1.25 + 13 * i;
      // The block spans -1 to 0.6 in height and 2.5 along z, so the bar, 1.5 deep, stands wholly
      // above it and its clearance is counted from 0.6.
      track.push_back(Piece(-0.2, at, 1.6, 2.5));
      Bar(at, 0.6);
    }
    return z + 13 * (n - 1) + 2.5;
  }

  double Pad(double z) {
    double length = Round(dice.Uniform(20, 45), 1);
    Json pad{{"position", Vec(0, 5, z + length / 2)},
             {"size", Vec(10, 10, length)},
             {"color", kPadColor}};
    pads.push_back(pad);
    double end = z + length;
    if (dice.Chance(0.5)) end = Bars(end + dice.Uniform(0, 6));
    return end;
  }

  void CoinRow(double from, double to) {
    // One coin per 4 units, at most 8. A stretch of 30 gets 7, the last 24 past the first; one
    // shorter than 12, or of negative length, gets none.
    int count = std::min(8, static_cast<int>((to - from) / 4));
    if (count < 3) return;
    double x = dice.Pick(std::vector<double>{-3, -1, 1, 3});
    coins.push_back(Json{
        {"row",
         Json{{"from", Vec(x, 1.2, Round(from, 1))}, {"count", count}, {"step", Vec(0, 0, 4)}}}});
  }
};

}  // namespace

std::string LevelName(uint64_t seed) {
  static const std::vector<std::string> first = {
      "Copper", "Windy",  "Amber",  "Sunny",  "Misty",  "Rusty",  "Velvet",  "Granite",
      "Maple",  "Cobalt", "Golden", "Silver", "Hollow", "Breezy", "Crimson", "Mossy",
      "Frosty", "Dusty",  "Lively", "Quiet",  "Tidal",  "Jagged", "Lucky",   "Stormy"};
  static const std::vector<std::string> second = {
      "Switchbacks", "Ridges",  "Hurdles",   "Terraces", "Ditches",   "Gates",
      "Bridges",     "Stairs",  "Rollers",   "Ladders",  "Crossings", "Runway",
      "Canyon",      "Meadows", "Junctions", "Lanes",    "Ramparts",  "Overpass",
      "Corridor",    "Dunes",   "Arches",    "Hillside", "Causeway",  "Quarry"};
  // The name has its own dice, apart from those of the layout, so it stays the same whichever
  // attempt succeeds.
  Dice dice(Mix(seed, 0x6e616d65ULL));
  return dice.Pick(first) + " " + dice.Pick(second);
}

Json ComposeLevel(uint64_t seed, const Tuning& tuning, const ComposeOptions& o) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    Dice dice(Mix(seed, static_cast<uint64_t>(attempt)));
    Builder b(dice, o);
    const double finishZ = Round(dice.Uniform(320, 400), 5);
    double z = Round(o.rules.runUp + dice.Uniform(5, 15), 1);
    // Coin rows start ahead of the racers' marks: a coin behind the start is one nobody takes.
    double lastFlat = 8;
    bool trenches = false;
    // Open track between sections: a reaction's gap after a bar, and room for a coin row.
    while (z < finishZ - o.rules.runOut - 45) {
      double r = dice.Uniform();
      double start = z;
      if (r < 0.3)
        z = b.Bars(z);
      else if (r < 0.45)
        z = b.Step(z);
      else if (r < 0.6)
        z = b.Hill(z);
      else if (r < 0.72) {
        z = b.Trench(z);
        trenches = true;
      } else if (r < 0.86)
        z = b.Bumps(z);
      else
        z = b.Pad(z);
      if (start - lastFlat > 14) b.flat.push_back({lastFlat + 2, start - 2});
      lastFlat = z;
      z += Round(dice.Uniform(o.rules.reactionGap + 8, 32 - 12 * o.busy), 0.5);
    }
    b.flat.push_back({lastFlat + 2, finishZ - 5});

    // The upper track from behind the start to the ledge past the line, cut by the trenches.
    Json track = Json::array();
    const double ledge = tuning.stairOffset;
    double from = -20, end = finishZ + ledge;
    if (trenches) {
      Json floor = Piece(-1.9, (from + end) / 2, 1, end - from);
      floor["color"] = kTrenchColor;
      track.push_back(floor);
    }
    for (const auto& [a, c] : b.cuts) {
      track.push_back(Piece(-0.5, (from + a) / 2, 1, a - from));
      from = c;
    }
    track.push_back(Piece(-0.5, (from + end) / 2, 1, end - from));
    for (Json& p : b.track) track.push_back(p);

    for (const auto& [a, c] : b.flat)
      if (dice.Chance(0.7)) b.CoinRow(a, c);

    const std::shared_ptr<const ThemeData> theme = ThemeFor(seed);
    Json level{{"name", LevelName(seed)},
               {"theme", theme->id},
               {"finishZ", finishZ},
               // The tuner may ease or press the bots a little, as the authored levels do.
               {"move", Json{{"pace", 0.2}}},
               {"groundColor", ColourJson(theme->track)},
               {"track", track}};
    for (Json& r : b.ramps) r["color"] = ColourJson(theme->ramps);
    for (Json& p : level["track"])
      if (p.contains("color") && (p["color"] == kRaisedColor || p["color"] == kTrenchColor))
        p["color"] = ColourJson(theme->steps);
    if (!b.ramps.empty()) level["ramps"] = b.ramps;
    if (!b.bars.empty()) level["obstacles"] = b.bars;
    if (!b.pads.empty()) level["boosters"] = b.pads;
    if (!b.coins.empty()) level["coins"] = b.coins;
    // The track's end is the ledge that launches a finished racer over the stairs' pit; a run-out
    // beyond the last block at its height.
    const double pitEnd = ledge + tuning.stairDepth * tuning.stairCount;
    const double runOutTop =
        tuning.stairBase + tuning.stairFirst + tuning.stairStep * (tuning.stairCount - 1);
    level["finishSection"] =
        Json{{"pieces", Json::array({Piece(-0.5, ledge / 2, 1, ledge),
                                     Piece(Round(runOutTop - 0.5, 0.01), pitEnd + 15, 1, 30)})},
             {"accelerateLines", Json::array({Json{{"position", Vec(0, -0.831, -4.823)},
                                                   {"size", Vec(8, 2, 7.5)},
                                                   {"rotation", Vec(-12, 0, 0)}}})}};
    LevelData record = ParseLevelData(nlohmann::json::parse(level.dump()), LevelName(seed));
    if (FairnessProblems(record, tuning, o.rules).empty() && ColourProblems(record, *theme).empty())
      return level;
  }
  throw std::runtime_error("no fair level came of seed " + std::to_string(seed));
}

}  // namespace stilts
