// Races candidates of a level (or of the player's drive) without writing a file: each race's
// world is set up from the asset directory as the simulator's are, then the candidate's level
// record replaces the one in its slot and its drive replaces the player's. The races of a batch
// are spread over worker threads; each is seeded on its own, so a batch gives the same results
// whatever the thread count.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "data/level_data.h"
#include "headless/players.h"
#include "headless/simulator.h"

namespace stilts {

/// The player's drive values the tuning tuner moves (tuning.json's "player").
struct PlayerDrive {
  float acceleration = 0, force = 0, scaleDownSpeed = 0;
};

struct Candidate {
  /// Level slots (indexes into the level list) and the records raced in them.
  std::vector<std::pair<int, std::shared_ptr<const LevelData>>> levels;
  std::optional<PlayerDrive> drive;
};

struct RaceJob {
  int level = 0;  // an index into Candidate::levels
  PlayerChoice player;
  uint64_t seed = 0;
};

struct BenchOptions {
  RaceWorldSetUp setUp;
  std::string assetDir;
  int threads = 1;
  /// Once set, the races not yet begun are skipped (their results stay empty).
  const std::atomic<bool>* cancel = nullptr;
  /// Runs first on each worker thread, before its first race (may be empty).
  std::function<void()> onWorkerStart = nullptr;
};

/// Races every job of `candidate`; results in the jobs' order.
std::vector<RaceResult> RunRaces(const BenchOptions& options, const Candidate& candidate,
                                 const std::vector<RaceJob>& jobs);

}  // namespace stilts
