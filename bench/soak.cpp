// Soak: plays many autopilot races in one process, as a long session does, and reports how the
// resident set grows per race once the first races have warmed every cache and pool.
//   bench_soak [races (default 1000)] [max bytes per race (default 100)]
// Exits 1 when the growth is above the limit, so a leak fails the run.
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "app/composition.h"
#include "headless/autopilot.h"
#include "headless/race_driver.h"
#include "platform/engine.h"

namespace {

long ResidentBytes() {
  long pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace stilts;
  const long races = argc > 1 ? std::atol(argv[1]) : 1000;
  const double limit = argc > 2 ? std::atof(argv[2]) : 100;
  if (races < 20) {
    std::fprintf(stderr, "bench_soak: needs at least 20 races\n");
    return 2;
  }
  // Races before the baseline is taken: the event log's recent-event ring (512 events, a few a
  // race) fills in about 300 races, and its fill is not a leak.
  const long warm = races * 2 / 5;

  World world(WorldConfig{7, false});
  GameConfig config;
  config.seed = 7;
  SetUpGame(world, config);  // no data dir: the store is in memory, the disk is not measured
  // The log's capture is bounded (Log::kCaptureLines) but takes thousands of races to fill at a
  // line or two a race; its fill would hide a leak, so it is off.
  world.log().SetCapture(false);
  Autopilot pilot;
  long results = 0;
  RaceDriver driver(pilot, [&results](const RaceResult&) { ++results; });
  world.SetInputSource(&driver);

  long baseline = 0, reported = 0;
  const double timeLimit = 20.0 + 300.0 * static_cast<double>(races);
  while (driver.completedRaces() < races) {
    if (world.time().time > timeLimit) {
      std::fprintf(stderr, "bench_soak: races stopped finishing\n");
      return 1;
    }
    world.Frame(1.0f / 60.0f);
    const long done = driver.completedRaces();
    if (done % (races / 10) == 0 && done > reported) {
      reported = done;
      std::fprintf(stderr, "soak: race %ld: RSS %ld KiB, heap in use %zu KiB, %zu log lines\n",
                   done, ResidentBytes() / 1024, mallinfo2().uordblks / 1024,
                   world.log().lines().size());
    }
    if (done == warm && baseline == 0) {
      malloc_trim(0);
      baseline = ResidentBytes();
    }
  }
  malloc_trim(0);
  const long end = ResidentBytes();
  const double perRace = static_cast<double>(end - baseline) / static_cast<double>(races - warm);
  std::printf(
      "soak: %ld races, %.1f s game time; RSS %.1f MiB after %ld warm races, %.1f MiB at the end: "
      "%.1f bytes per race (limit %.0f)\n",
      results, world.time().time, baseline / 1048576.0, warm, end / 1048576.0, perRace, limit);
  return perRace <= limit ? 0 : 1;
}
