// Composes new levels from the pieces the authored ones are made of: flat track, raised steps,
// hills of two ramps and a top, trenches (gaps over a lower floor), bumps under a bar, rows of
// bars, boost pads, coin rows and the standard finish section. A seed gives one level, the same
// on every machine, so a batch can be split by seed. Every level it returns passes the fairness
// rules; balancing it is the tuner's job.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/tuning.h"
#include "design/fairness.h"

namespace stilts {

struct ComposeOptions {
  /// Bars and features per 100 m, roughly: 0 is a gentle level, 1 a busy one.
  double busy = 0.5;
  FairnessRules rules;
};

/// The level for `seed`: its document (only keys the level loader knows) with a name of its own.
/// Throws std::runtime_error when no fair level came of the seed's first tries (not expected).
nlohmann::ordered_json ComposeLevel(uint64_t seed, const Tuning& tuning,
                                    const ComposeOptions& options = {});

/// A two-word name for `seed` ("Copper Switchbacks").
std::string LevelName(uint64_t seed);

}  // namespace stilts
