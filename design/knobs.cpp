#include "design/knobs.h"

#include <algorithm>
#include <cmath>

#include "data/limits.h"

namespace stilts {

namespace {

using Json = nlohmann::ordered_json;

double Room(const Json& piece, const Json& level, const char* key, double fallback) {
  for (const Json* j : {&piece, &level})
    if (j->contains("move") && (*j)["move"].contains(key)) return (*j)["move"][key].get<double>();
  return fallback;
}

bool Rotated(const Json& piece) {
  if (!piece.contains("rotation")) return false;
  for (const Json& a : piece["rotation"])
    if (a.get<double>() != 0) return true;
  return false;
}

double Start(const Json& p) {
  return p["position"][2].get<double>() - p["size"][2].get<double>() / 2;
}
double End(const Json& p) {
  return p["position"][2].get<double>() + p["size"][2].get<double>() / 2;
}
double Top(const Json& p) {
  return p["position"][1].get<double>() + p["size"][1].get<double>() / 2;
}

struct Gap {
  int before, after;  // track indexes
};

// Gaps between consecutive plain pieces whose tops are level: what a racer has to cross.
std::vector<Gap> Gaps(const Json& track) {
  std::vector<int> plain;
  for (int i = 0; i < static_cast<int>(track.size()); ++i)
    if (!Rotated(track[i])) plain.push_back(i);
  std::vector<Gap> gaps;
  for (int a : plain) {
    int best = -1;
    for (int b : plain) {
      if (b == a || std::abs(Top(track[a]) - Top(track[b])) > 0.05) continue;
      double gap = Start(track[b]) - End(track[a]);
      if (gap <= 0.5) continue;
      if (best < 0 || Start(track[b]) < Start(track[best])) best = b;
    }
    if (best < 0) continue;
    // Another piece at that height bridging the gap makes it no gap.
    bool bridged = false;
    for (int c : plain)
      if (c != a && c != best && std::abs(Top(track[c]) - Top(track[a])) <= 0.05 &&
          Start(track[c]) < Start(track[best]) && End(track[c]) > End(track[a]))
        bridged = true;
    if (!bridged) gaps.push_back({a, best});
  }
  return gaps;
}

// Pieces at the line: those that start past it move with it, a plain one it stands on keeps its
// start and stretches. The line standing on a ramp cannot move.
constexpr double kAtLine = 1e-3;
// Open track kept after a coin before the line: a coin on the finish stairs reads as a fault.
constexpr double kCoinRunOut = 5.0;

// Sums of a piece's ends leave binary noise ("29.650000000000006") in a file a designer reads.
double Millimetres(double v) {
  return std::round(v * 1000) / 1000;
}

bool PastLine(const Json& p, double finishZ) {
  return Start(p) >= finishZ - kAtLine;
}
bool StraddlesLine(const Json& p, double finishZ) {
  return !PastLine(p, finishZ) && End(p) >= finishZ - kAtLine;
}

// Every coin of the level as its z, and whether it follows the line: a lone coin past it, or a
// row that starts past it.
template <class F>
void EachCoin(const Json& level, double finishZ, F f) {
  if (!level.contains("coins")) return;
  for (const Json& c : level["coins"]) {
    if (!c.is_object()) {
      f(c[2].get<double>(), c[2].get<double>() >= finishZ);
      continue;
    }
    const Json& row = c["row"];
    double from = row["from"][2].get<double>(), step = row["step"][2].get<double>();
    bool past = from >= finishZ;
    for (int i = 0; i < row["count"].get<int>(); ++i) f(from + step * i, past);
  }
}

// How near the start the finish line may come: a run-out after everything the level ends
// before the line. NaN when the line stands on a ramp.
double NearestFinish(const Json& level, double runOut) {
  const double finishZ = level["finishZ"].get<double>();
  double floor = limits::kFinishZMin;
  auto after = [&](double z, double gap) { floor = std::max(floor, z + gap); };
  for (const char* key : {"track", "ramps", "obstacles", "boosters"}) {
    if (!level.contains(key)) continue;
    for (const Json& p : level[key]) {
      if (PastLine(p, finishZ)) continue;
      if (!StraddlesLine(p, finishZ))
        after(End(p), runOut);
      else if (Rotated(p))
        return std::nan("");
      else
        after(Start(p), runOut);
    }
  }
  EachCoin(level, finishZ, [&](double z, bool past) {
    if (!past && z < finishZ) after(z, kCoinRunOut);
  });
  return std::min(floor, finishZ);
}

void Add(std::vector<Knob>& out, KnobKind kind, int index, double base, double room,
         double lo = -1e9, double hi = 1e9) {
  if (room <= 0) return;
  Knob k{kind, index, base, std::max(lo, base - room), std::min(hi, base + room)};
  if (k.hi > k.lo) out.push_back(k);
}

// A value that did not move keeps the file's own spelling ("380", not "380.0"), and a whole
// number written where the file had one stays whole: a designer's diff shows only what moved.
void KeepSpelling(const Json& before, Json& after) {
  if (before.is_number() && after.is_number()) {
    const double v = after.get<double>();
    if (v == before.get<double>())
      after = before;
    else if (before.is_number_integer() && v == std::round(v) && std::abs(v) < 1e15)
      after = static_cast<int64_t>(v);
  } else if (before.is_object() && after.is_object()) {
    for (auto it = after.begin(); it != after.end(); ++it)
      if (before.contains(it.key())) KeepSpelling(before[it.key()], it.value());
  } else if (before.is_array() && after.is_array()) {
    for (size_t i = 0; i < std::min(before.size(), after.size()); ++i)
      KeepSpelling(before[i], after[i]);
  }
}

}  // namespace

std::string Knob::Name() const {
  std::string n = std::to_string(index);
  switch (kind) {
    case KnobKind::BarZ:
      return "bar " + n + " z";
    case KnobKind::BarHeight:
      return "bar " + n + " height";
    case KnobKind::PadLength:
      return "pad " + n + " length";
    case KnobKind::GapWidth:
      return "gap before track " + n;
    case KnobKind::FinishZ:
      return "finish line z";
    case KnobKind::BotPace:
      return "bot pace";
    case KnobKind::Acceleration:
      return "player acceleration";
    case KnobKind::Force:
      return "player force";
    case KnobKind::ScaleDown:
      return "player scaleDownSpeed";
  }
  return n;
}

double Snap(const Knob& k, double v) {
  v = std::clamp(v, k.lo, k.hi);
  // Grains are 1/n: n steps per unit, so the result is the double nearest a short decimal.
  double perUnit = std::round(1 / k.grain);
  double steps = std::round(v * perUnit);
  // Rounding may step just outside; the grid point inside is the nearest allowed.
  if (steps / perUnit > k.hi) steps -= 1;
  if (steps / perUnit < k.lo) steps += 1;
  return steps / perUnit;
}

std::vector<Knob> LevelKnobs(const Json& level, const MoveDefaults& d) {
  std::vector<Knob> knobs;
  if (level.contains("obstacles")) {
    const Json& bars = level["obstacles"];
    for (int i = 0; i < static_cast<int>(bars.size()); ++i) {
      const Json& b = bars[i];
      Add(knobs, KnobKind::BarZ, i, b["position"][2].get<double>(), Room(b, level, "z", d.barZ));
      Add(knobs, KnobKind::BarHeight, i, b["position"][1].get<double>(),
          Room(b, level, "y", d.barHeight));
    }
  }
  if (level.contains("boosters")) {
    const Json& pads = level["boosters"];
    for (int i = 0; i < static_cast<int>(pads.size()); ++i)
      Add(knobs, KnobKind::PadLength, i, pads[i]["size"][2].get<double>(),
          Room(pads[i], level, "length", d.padLength), 2.0);
  }
  const Json& track = level["track"];
  if (level.contains("move") && level["move"].contains("pace")) {
    size_t before = knobs.size();
    Add(knobs, KnobKind::BotPace, 0, level.value("botPace", 1.0),
        level["move"]["pace"].get<double>(), limits::kBotPaceMin, limits::kBotPaceMax);
    if (knobs.size() > before) knobs.back().grain = 0.01;
  }
  for (const Gap& g : Gaps(track)) {
    const Json& after = track[g.after];
    double width = Start(after) - End(track[g.before]);
    // The piece after the gap keeps its far end and at least 2 m of its length.
    Add(knobs, KnobKind::GapWidth, g.after, width, Room(after, level, "gap", d.gapWidth), 0.5,
        width + after["size"][2].get<double>() - 2.0);
  }
  const double finishZ = level["finishZ"].get<double>();
  double nearest = NearestFinish(level, d.finishRunOut);
  if (!std::isnan(nearest)) {
    size_t before = knobs.size();
    double room = level.contains("move") ? level["move"].value("finish", d.finish) : d.finish;
    Add(knobs, KnobKind::FinishZ, 0, finishZ, room, nearest, limits::kFinishZMax);
    if (knobs.size() > before) knobs.back().grain = 0.5;
  }
  return knobs;
}

Json ApplyKnobs(const Json& level, const std::vector<Knob>& knobs,
                const std::vector<double>& values) {
  Json out = level;
  for (size_t i = 0; i < knobs.size(); ++i) {
    const Knob& k = knobs[i];
    double v = values[i];
    switch (k.kind) {
      case KnobKind::BarZ:
        out["obstacles"][k.index]["position"][2] = v;
        break;
      case KnobKind::BarHeight:
        out["obstacles"][k.index]["position"][1] = v;
        break;
      case KnobKind::BotPace:
        if (v != k.base || out.contains("botPace")) out["botPace"] = v;
        break;
      case KnobKind::PadLength: {
        // The pad keeps its start: the racer meets it where it did.
        Json& pad = out["boosters"][k.index];
        double start = Start(pad);
        pad["size"][2] = v;
        pad["position"][2] = start + v / 2;
        break;
      }
      case KnobKind::GapWidth: {
        // The gap's far side moves; the piece after it keeps its far end.
        Json& after = out["track"][k.index];
        double end = End(after);
        double nearEdge = Start(after) - k.base + v;
        after["size"][2] = end - nearEdge;
        after["position"][2] = (nearEdge + end) / 2;
        break;
      }
      case KnobKind::FinishZ: {
        // Sorted by the level as given: another knob may have moved a piece's near end since.
        const double d = v - k.base;
        out["finishZ"] = v;
        for (const char* key : {"track", "ramps", "obstacles", "boosters"}) {
          if (!level.contains(key)) continue;
          for (size_t i = 0; i < level[key].size(); ++i) {
            Json& p = out[key][i];
            if (PastLine(level[key][i], k.base)) {
              p["position"][2] = Millimetres(p["position"][2].get<double>() + d);
            } else if (StraddlesLine(level[key][i], k.base)) {
              double start = Start(p), end = End(p) + d;
              p["size"][2] = Millimetres(end - start);
              p["position"][2] = Millimetres((start + end) / 2);
            }
          }
        }
        if (!level.contains("coins")) break;
        for (Json& c : out["coins"]) {
          Json& z = c.is_object() ? c["row"]["from"][2] : c[2];
          if (z.get<double>() >= k.base) z = Millimetres(z.get<double>() + d);
        }
        break;
      }
      default:
        break;
    }
  }
  KeepSpelling(level, out);
  return out;
}

std::vector<Knob> DriveKnobs(const Json& tuning) {
  std::vector<Knob> knobs;
  const Json& p = tuning["player"];
  auto add = [&](KnobKind kind, const char* key, double grain) {
    double v = p[key].get<double>();
    Knob k{kind, 0, v, v * 0.75, v * 1.25, grain};
    knobs.push_back(k);
  };
  add(KnobKind::Acceleration, "acceleration", 0.5);
  add(KnobKind::Force, "force", 0.05);
  add(KnobKind::ScaleDown, "scaleDownSpeed", 0.001);
  return knobs;
}

Json ApplyDriveKnobs(const Json& tuning, const std::vector<Knob>& knobs,
                     const std::vector<double>& values) {
  Json out = tuning;
  for (size_t i = 0; i < knobs.size(); ++i) {
    const char* key = knobs[i].kind == KnobKind::Acceleration ? "acceleration"
                      : knobs[i].kind == KnobKind::Force      ? "force"
                                                              : "scaleDownSpeed";
    out["player"][key] = values[i];
  }
  KeepSpelling(tuning, out);
  return out;
}

}  // namespace stilts
