// The rules that keep a level fair and readable, checked on its record: every bar can be passed
// within the legs' range and none without shrinking them, the floor never opens into a hole nor
// rises by more than the legs can climb, two bars leave a player time to react, and the finish is
// reached on open track. The generator composes only levels that pass, and the tuner never races
// a candidate that breaks one.
#pragma once

#include <string>
#include <vector>

#include "data/level_data.h"
#include "data/tuning.h"

namespace stilts {

struct FairnessRules {
  /// Head room above the racer with its legs at their shortest.
  float headroom = 0.4f;
  /// How far every bar reaches below a fully grown racer's top: a bar it clears is scenery.
  float blockMargin = 0.3f;
  /// The highest rise of the floor the legs climb (a step; a ramp is climbed by rolling).
  float maxStep = 2.5f;
  /// Face to face between two bars: a player's reaction (0.25 s) and the legs' shrinking (about
  /// half a second) at the racers' top speed of some 12 m/s.
  float reactionGap = 9.0f;
  /// Open track after the start before the first bar, and before the finish after the last.
  float runUp = 35.0f, runOut = 20.0f;
};

/// The racer's height with its legs at `legSize`: a spoke's reach above and below the centre,
/// each ending in a foot that grows with the leg.
float RacerHeight(const BodyTuning& body, float legSize);
/// The floor's top under the racers' lane at `z` (track and ramps); false where there is none.
bool FloorAt(const LevelData& level, float z, float& top);

/// The room under one bar: from its bottom down to the highest floor under its depth (the least
/// a racer finds there) and to the lowest (the most). Over no floor at all, `floored` is false
/// and the room is unbounded (a hole in the track is a problem of its own).
struct BarRoom {
  float least = 0, most = 0;
  bool floored = false;
};
BarRoom RoomUnder(const LevelData& level, const PieceData& bar);

/// Every rule the level breaks, one line each naming the piece; empty when it is fair.
std::vector<std::string> FairnessProblems(const LevelData& level, const Tuning& tuning,
                                          const FairnessRules& rules = {});

}  // namespace stilts
