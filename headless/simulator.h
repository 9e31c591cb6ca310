// The balancing simulator: many autopilot races per level, each in a world of its own, spread
// over worker threads. The same seed gives the same report whatever the thread count, and a run
// split into shards (each on a machine of its own) merges back into exactly that report.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "headless/players.h"
#include "headless/race_driver.h"
#include "headless/run_identity.h"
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
  /// Run only the races whose index in the whole run is shardIndex modulo shardCount.
  int shardIndex = 0, shardCount = 1;
  /// The player accepts the video offers the popups make.
  bool watchAds = false;
  /// Who plays the player's racer.
  PlayerChoice player;
  /// Called from the threads as races complete (done, total); may be empty.
  std::function<void(int, int)> progress;
};

struct LevelStats {
  int index = 0;
  int races = 0;
  // The sums the figures below come from; merging shards adds these and derives again.
  int wins = 0;
  std::array<int, 3> botWins{};
  long long coinsPaid = 0;
  /// Race times of the races that finished, ascending.
  std::vector<double> raceTimes;

  double playerWinRate = 0;
  double meanRaceSeconds = 0;
  double p90RaceSeconds = 0;
  std::array<double, 3> botWinRates{};
  double meanCoinsPaid = 0;
  int stuckRaces = 0;
};

struct SimReport {
  uint64_t seed = 0;
  PlayerKind player = PlayerKind::Autopilot;
  std::string profile;  // ProfileName of the player's
  int racesPerLevel = 0;
  bool watchAds = false;
  std::string dataHash, version;
  int shardIndex = 0, shardCount = 1;
  int races = 0;
  int threads = 0;
  double wallSeconds = 0;
  /// When the run started and ended (seconds since 1970 by the machine's clock) and the CPU
  /// seconds it took: a merge reports the span of its shards and the sum of their CPU time.
  double startedAt = 0, endedAt = 0;
  double cpuSeconds = 0;
  /// Game time of all races: frames of 1/60 s, counted whole so shards add up exactly.
  long long simulatedFrames = 0;
  double simulatedSeconds = 0;
  std::vector<LevelStats> levels;

  RunIdentity identity() const;
};

/// A well-mixed 64-bit combination of two values.
uint64_t Mix(uint64_t a, uint64_t b);
/// The seed of race `race` of `level` in a run seeded `runSeed`: a level's races are the same
/// whichever levels run beside it, so other tools can replay exactly the simulator's races.
uint64_t RaceSeed(uint64_t runSeed, int level, int race);

/// Counts one race into a level's sums.
void AddRace(LevelStats& level, const RaceResult& race);
/// Fills a level's rates, mean and p90 from its sums (sorting its race times first).
void DeriveLevelFigures(LevelStats& level);

/// Why a level's counts cannot come from its races (a negative count, winners and stuck races
/// that do not add up to the races, more race times than races); empty when they can.
std::string LevelCountsError(const LevelStats& level);

/// Throws std::invalid_argument when a report's counts cannot come from the run and shard it
/// names: a level's LevelCountsError, race counts other than the
/// shard's share, more frames than its races may take, a time outside a race's.
void CheckShardCounts(const SimReport& shard);

/// "shard 2/4 is missing" (or "shards 1/4, 2/4 are missing") for the shards of the first
/// report's run that none of `shards` is; empty when none is missing.
std::string MissingShards(const std::vector<SimReport>& shards);

/// Combines the reports of the shards 0..n-1 of one run into the report of the whole run. Throws
/// std::invalid_argument when they are not exactly the shards of one run (a shard missing or
/// twice, another run identity) or a sum overflows. Its wall time runs from the earliest start
/// to the latest end, whether the shards ran side by side or one after another.
SimReport MergeShards(const std::vector<SimReport>& shards);

/// One race of `level` from a fresh install, in a world of its own, played by `player` (seeded
/// with `seed` too); `frames` gets the number of 1/60 s frames it took. `gaugeAngle` starts the
/// start gauge where a device's previous race left it (RaceResult::gaugeAngle; 0: a fresh
/// install's gauge).
RaceResult SimulateRace(const RaceWorldSetUp& setUp, const std::string& assetDir, int level,
                        uint64_t seed, long long* frames = nullptr, bool watchAds = false,
                        const PlayerChoice& player = {}, float gaugeAngle = 0);

SimReport RunSimulation(const SimOptions& options);

/// Number of levels in the data (for "--level all").
int LevelCount(const std::string& assetDir);

}  // namespace stilts
