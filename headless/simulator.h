// The balancing simulator: many autopilot races per level, each in a world of its own, spread
// over worker threads. The same seed gives the same report whatever the thread count.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "headless/race_driver.h"
#include "platform/engine.h"

namespace stilts {

/// Sets up a fresh world for one simulated race of the data in `assetDir` (the composition
/// root's SetUpSimulatedRace), so the simulator stays clear of the store and the SDKs.
using RaceWorldSetUp = std::function<void(World&, const std::string& assetDir, uint64_t seed)>;

struct SimOptions {
  RaceWorldSetUp setUp;
  int racesPerLevel = 100;
  int level = -1;  // -1: every level
  uint64_t seed = 1;
  int threads = 1;
  std::string assetDir;
  /// Called from the threads as races complete (done, total); may be empty.
  std::function<void(int, int)> progress;
};

struct LevelStats {
  int index = 0;
  int races = 0;
  double playerWinRate = 0;
  double meanRaceSeconds = 0;
  double p90RaceSeconds = 0;
  std::array<double, 3> botWinRates{};
  double meanCoinsPaid = 0;
  int stuckRaces = 0;
};

struct SimReport {
  int races = 0;
  int threads = 0;
  double wallSeconds = 0;
  double simulatedSeconds = 0;
  std::vector<LevelStats> levels;
};

/// One autopilot race of `level` from a fresh install, in a world of its own.
RaceResult SimulateRace(const RaceWorldSetUp& setUp, const std::string& assetDir, int level,
                        uint64_t seed, double* simulatedSeconds = nullptr);

SimReport RunSimulation(const SimOptions& options);

/// Number of levels in the data (for "--level all").
int LevelCount(const std::string& assetDir);

}  // namespace stilts
