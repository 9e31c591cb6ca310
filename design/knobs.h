// What the tuner may move in a level, and by how much: each bar's z and height, each boost pad's
// length, the width of each gap between two track pieces at one height, the finish line's z (the
// level's length), and the bots' pace when the level gives it room. A level (or one of its
// pieces) narrows or pins these with "move"; the defaults keep a level recognisably itself.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "design/fairness.h"

namespace stilts {

enum class KnobKind {
  BarZ,
  BarHeight,
  PadLength,
  GapWidth,
  FinishZ,
  BotPace,
  Acceleration,
  Force,
  ScaleDown
};

struct Knob {
  KnobKind kind;
  int index = 0;  // the bar, pad or track piece (after the gap) in the level's arrays
  double base = 0, lo = 0, hi = 0;
  /// Values are kept to this grid, so files stay readable and candidates repeat exactly.
  double grain = 0.05;
  std::string Name() const;
};

/// The room a level gets when it declares none (metres).
struct MoveDefaults {
  double barZ = 3.0, barHeight = 0.6, padLength = 10.0, gapWidth = 1.5;
  /// The finish line moves this far either way, the finish section and the track that runs on
  /// past the line with it; nearer, it stops this short of whatever the level ends before the
  /// line (the fairness rules' run-out), so only open track is cut.
  double finish = 30.0, finishRunOut = FairnessRules{}.runOut;
};

/// The knobs of a level document (already accepted by the level loader).
std::vector<Knob> LevelKnobs(const nlohmann::ordered_json& level, const MoveDefaults& d = {});
/// The level with `values` (one per knob) written in.
nlohmann::ordered_json ApplyKnobs(const nlohmann::ordered_json& level,
                                  const std::vector<Knob>& knobs,
                                  const std::vector<double>& values);

/// The knobs of the player's drive in a tuning document: acceleration, force, the legs' shrink
/// speed, each within a quarter of its value.
std::vector<Knob> DriveKnobs(const nlohmann::ordered_json& tuning);
nlohmann::ordered_json ApplyDriveKnobs(const nlohmann::ordered_json& tuning,
                                       const std::vector<Knob>& knobs,
                                       const std::vector<double>& values);

/// A value put on its knob's grid and range.
double Snap(const Knob& k, double v);

}  // namespace stilts
