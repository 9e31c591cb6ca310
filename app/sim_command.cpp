#include "app/sim_command.h"

#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <thread>

#include "app/composition.h"
#include "content/game.h"
#include "headless/report.h"
#include "headless/simulator.h"

namespace stilts {

namespace {

void PrintTable(const SimReport& r) {
  for (const LevelStats& l : r.levels) {
    std::printf("level %d: %d races\n", l.index, l.races);
    std::printf("  player win rate   %5.1f%%\n", 100 * l.playerWinRate);
    std::printf("  race time         mean %.1f s, p90 %.1f s\n", l.meanRaceSeconds,
                l.p90RaceSeconds);
    std::printf("  bot win rates     %5.1f%% %5.1f%% %5.1f%%\n", 100 * l.botWinRates[0],
                100 * l.botWinRates[1], 100 * l.botWinRates[2]);
    std::printf("  mean coins paid   %.1f\n", l.meanCoinsPaid);
    std::printf("  stuck races       %d\n", l.stuckRaces);
  }
  std::printf("%d races on %d threads in %.2f s: %.0f simulated seconds per wall second\n", r.races,
              r.threads, r.wallSeconds, r.simulatedSeconds / std::max(r.wallSeconds, 1e-9));
}

}  // namespace

int RunSimCommand(const Options& o) {
  SimOptions s;
  s.racesPerLevel = static_cast<int>(o.simRaces);
  s.level = o.simLevel;
  s.seed = o.seed;
  s.threads = o.threads > 0 ? o.threads : static_cast<int>(std::thread::hardware_concurrency());
  s.setUp = SetUpSimulatedRace;
  s.assetDir = DefaultAssetDir();
  if (s.level >= LevelCount(s.assetDir)) {
    std::fprintf(stderr, "stilts: --level %d: there are %d levels\n", s.level,
                 LevelCount(s.assetDir));
    return 2;
  }
  std::mutex m;
  if (isatty(STDERR_FILENO))
    s.progress = [&m](int done, int total) {
      std::lock_guard lock(m);
      int width = 40, filled = width * done / total;
      std::fprintf(stderr, "\r[%.*s%*s] %d/%d", filled, "########################################",
                   width - filled, "", done, total);
      if (done == total) std::fprintf(stderr, "\n");
    };
  SimReport report = RunSimulation(s);
  if (o.json)
    std::printf("%s\n", ToJsonLine(report).c_str());
  else
    PrintTable(report);
  return 0;
}

}  // namespace stilts
