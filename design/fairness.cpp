/*
 * Checks a parsed level against the fairness rules and returns the breaches as text.
 * FairnessProblems first walks the floor in half-metre steps from the start to the finish line,
 * then takes the bars in order of z. FloorAt gives the floor's height at one z, and RoomUnder
 * samples it beneath a bar to find the tightest and widest room there. Those two figures are held
 * against the racer's height at its smallest and largest leg size, both from RacerHeight.
 */
#include "design/fairness.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace stilts {

namespace {

constexpr float kDegrees = 3.14159265f / 180;

std::string At(const char* what, size_t i, float z) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%s %zu (z %.1f)", what, i, z);
  return buf;
}

std::string Metres(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f m", v);
  return buf;
}

}  // namespace

// Once the legs are shorter than the body, the body sets the height: with a body 1 high, a reach
// of 1 and a foot of 0.2, size 1 gives 2.2, but size 0.3 gives 1 and not 0.66.
float RacerHeight(const BodyTuning& body, float legSize) {
  return std::max(body.body.y, (2 * body.legReach + body.foot.y) * legSize);
}

// Leaves `top` untouched when it returns false, so read it only after a true.
bool FloorAt(const LevelData& level, float z, float& top) {
  bool found = false;
  for (const PieceData& p : level.track) {
    if (std::abs(p.position.x) > p.size.x / 2) continue;  // off the lanes (a side wall)
    // A ramp is tilted about x: its top rises along z by the tangent of the tilt.
    float slope = -std::tan(p.rotation.x * kDegrees);
    // Tilting shortens the stretch of z a piece covers: 10 m long at 60 degrees reaches only 2.5 m
    // either side of its centre.
    float half = p.size.z / 2 * std::cos(p.rotation.x * kDegrees);
    if (z < p.position.z - half || z > p.position.z + half) continue;
    // Measured straight up, a tilted box is thicker by 1 / cos. At -45 degrees, 1 deep and centred
    // on y 0, the top is 0.71 at the centre and 2.71 two metres on.
    float t = p.position.y + p.size.y / 2 / std::cos(p.rotation.x * kDegrees) +
              (z - p.position.z) * slope;
    // Where pieces overlap the highest wins, so a trench's lower floor counts only where the upper
    // track is cut.
    top = found ? std::max(top, t) : t;
    found = true;
  }
  return found;
}

BarRoom RoomUnder(const LevelData& level, const PieceData& bar) {
  const float front = bar.position.z - bar.size.z / 2, back = bar.position.z + bar.size.z / 2;
  // With no floor found these leave `least` hugely positive and `most` hugely negative, so neither
  // room test in FairnessProblems fires.
  float highest = -1e9f, lowest = 1e9f;
  // A bar 1.5 deep is sampled every 0.375, five times from face to face. The 0.25 minimum keeps
  // the loop moving for a bar of no depth, and the small slack keeps rounding from dropping the
  // far face.
  for (float s = front; s <= back + 1e-3f; s += std::max(0.25f, bar.size.z / 4)) {
    float top;
    if (FloorAt(level, s, top)) highest = std::max(highest, top), lowest = std::min(lowest, top);
  }
  const float bottom = bar.position.y - bar.size.y / 2;
  return {bottom - highest, bottom - lowest, lowest <= highest};
}

std::vector<std::string> FairnessProblems(const LevelData& level, const Tuning& tuning,
                                          const FairnessRules& r) {
  std::vector<std::string> out;
  const float shortest = RacerHeight(tuning.body, tuning.player.minSize);
  const float tallest = RacerHeight(tuning.body, tuning.player.maxSize);

  // The floor from the start to past the finish line: no hole, no wall to climb.
  float last = 0;
  bool have = FloorAt(level, 0, last);
  if (!have) out.push_back("no track under the start");
  // Needs a floor at the start, as `last` has no height to compare with otherwise. The walk ends
  // at its first problem.
  for (float z = 0.5f; have && z <= level.finishZ; z += 0.5f) {
    float top;
    if (!FloorAt(level, z, top)) {
      out.push_back("a hole in the track at z " + std::to_string(static_cast<int>(z)));
      break;
    }
    // The rise is taken over half a metre of z, so a ramp of 8 degrees counts as 0.07 while a
    // sheer step counts in full. Drops are negative and pass.
    if (top - last > r.maxStep) {
      out.push_back("the floor rises " + Metres(top - last) + " at z " +
                    std::to_string(static_cast<int>(z)) + ", more than the legs climb (" +
                    Metres(r.maxStep) + ")");
      break;
    }
    last = top;
  }

  // Sorts indexes, not bars, so that messages still name each bar by its place in the level's own
  // list.
  std::vector<size_t> order(level.obstacles.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return level.obstacles[a].position.z < level.obstacles[b].position.z;
  });
  for (size_t k = 0; k < order.size(); ++k) {
    const PieceData& bar = level.obstacles[order[k]];
    float z = bar.position.z;
    float front = z - bar.size.z / 2, back = z + bar.size.z / 2;
    // The least room must let the shortest racer through; the most must still stop a grown one.
    const BarRoom room = RoomUnder(level, bar);
    // With racers from 2 to 5 m tall and the default rules, the room must lie between 2.4 and 4.7
    // m.
    if (room.least < shortest + r.headroom)
      out.push_back(At("bar", order[k], z) + " leaves " + Metres(room.least) +
                    " above the floor; the shortest racer needs " + Metres(shortest + r.headroom));
    if (room.most > tallest - r.blockMargin)
      out.push_back(At("bar", order[k], z) + " leaves " + Metres(room.most) +
                    " above the floor and blocks nobody; a grown racer stands " + Metres(tallest));
    if (front < r.runUp) out.push_back(At("bar", order[k], z) + " is too close to the start");
    if (back > level.finishZ - r.runOut)
      out.push_back(At("bar", order[k], z) + " is too close to the finish line");
    if (k > 0) {
      const PieceData& prev = level.obstacles[order[k - 1]];
      // Face to face, not centre to centre: bars 1.5 deep set 12 m apart leave 10.5 m. Overlapping
      // bars give a negative gap and are reported too.
      float gap = front - (prev.position.z + prev.size.z / 2);
      if (gap < r.reactionGap)
        out.push_back(At("bar", order[k], z) + " follows bar " + std::to_string(order[k - 1]) +
                      " by " + Metres(gap) + ", less than a reaction (" + Metres(r.reactionGap) +
                      ")");
    }
  }
  return out;
}

}  // namespace stilts
