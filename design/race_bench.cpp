/*
 * Plays a batch of jobs in parallel and lays the candidate over each race's freshly built world.
 * Each job writes just the element of its own index, so results keep the jobs' order without a
 * lock.
 */
#include "design/race_bench.h"

#include <algorithm>

#include "content/level.h"
#include "headless/parallel.h"
#include "race/game_manager.h"
#include "race/player_script.h"

namespace stilts {

std::vector<RaceResult> RunRaces(const BenchOptions& o, const Candidate& c,
                                 const std::vector<RaceJob>& jobs) {
  std::vector<RaceResult> results(jobs.size());
  ParallelFor(o.threads, static_cast<int>(jobs.size()), [&](int k) {
    if (o.cancel && o.cancel->load()) return;
    if (o.onWorkerStart) {
      // Remembers per thread which options it last started for, so the hook does not run again
      // before each race.
      thread_local const BenchOptions* started = nullptr;
      if (started != &o) {
        started = &o;
        o.onWorkerStart();
      }
    }
    const RaceJob& job = jobs[static_cast<size_t>(k)];
    // Named, not bound: the browser build's compiler cannot capture structured bindings.
    const int slot = c.levels.at(static_cast<size_t>(job.level)).first;
    const auto& level = c.levels.at(static_cast<size_t>(job.level)).second;
    RaceWorldSetUp setUp = [&](World& w, const std::string& dir, uint64_t seed) {
      // The ordinary set-up goes first, because the lines below overwrite what it put in place. A
      // null level keeps the slot's own record, as when only the drive is tuned.
      o.setUp(w, dir, seed);
      GameManager* gm = GameManager::Instance(w);
      if (level) gm->levels.at(static_cast<size_t>(slot)) = MakeLevelTemplate(level);
      if (c.drive && gm->player)
        if (auto* ps = gm->player->GetComponent<PlayerScript>()) {
          ps->acceleration = c.drive->acceleration;
          ps->force = c.drive->force;
          ps->scaleDownSpeed = c.drive->scaleDownSpeed;
        }
    };
    results[static_cast<size_t>(k)] =
        SimulateRace(setUp, o.assetDir, slot, job.seed, nullptr, false, job.player);
  });
  return results;
}

}  // namespace stilts
