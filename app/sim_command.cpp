#include "app/sim_command.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "app/composition.h"
#include "content/game.h"
#include "data/data_node.h"
#include "data/limits.h"
#include "headless/career.h"
#include "headless/career_plot.h"
#include "headless/report.h"
#include "headless/simulator.h"

namespace stilts {

namespace {

// The throughput goal is game seconds per CPU second, which a loaded machine or a thread count
// does not skew the way wall time does.
void PrintTable(const SimReport& r) {
  CheckReportCounts(r);
  if (r.player != PlayerKind::Autopilot) std::printf("player: %s\n", PlayerKindName(r.player));
  if (r.shardCount > 1) std::printf("shard %d of %d\n", r.shardIndex, r.shardCount);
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
  std::printf("%.2f CPU s: %.0f game seconds per CPU second\n", r.cpuSeconds,
              r.simulatedSeconds / std::max(r.cpuSeconds, 1e-9));
}

std::string RaceOrNever(int race) {
  return race < 0 ? std::string("never") : "race " + std::to_string(race);
}

void PrintCareer(const CareerReport& r) {
  CareerSummary s = Summarize(r);
  std::printf("career of %d races, seed %llu, %s videos\n", r.races,
              static_cast<unsigned long long>(r.seed), r.watchAds ? "watching" : "without");
  std::printf("  coins per race     %.1f (earned %d, spent %d on upgrades)\n", s.meanCoinsPerRace,
              s.totalEarned, s.totalSpent);
  std::printf("  speed maxed        %s\n", RaceOrNever(s.speedMaxedAtRace).c_str());
  std::printf("  growth maxed       %s\n", RaceOrNever(s.growthMaxedAtRace).c_str());
  std::printf("  level reached      %d\n", s.reachedLevel);
  std::printf("  win rate           %.1f%%\n", 100 * s.winRate);
  std::printf("  key chests opened  %d\n", s.chestsOpened);
  std::printf("  skins unlocked     %d (%d offered)\n", s.skinsUnlocked, s.skinsOffered);
  std::printf("  stuck races        %d\n\n", s.stuckRaces);
  std::printf("  races     won  earned/race  coins  speed  growth  level  chests  skins\n");
  const int block = CareerSummary::kBlock;
  // Cuts the races into rows of kBlock, the last one possibly shorter: with a block of 10, 25
  // races would give 1-10, 11-20 and 21-25. to is at least from + 1, so each row has a last race.
  for (size_t from = 0; from < r.perRace.size(); from += block) {
    size_t to = std::min(r.perRace.size(), from + block);
    int earned = 0, chests = 0;
    for (size_t i = from; i < to; ++i) {
      earned += r.perRace[i].Earned();
      chests += r.perRace[i].chestsOpened;
    }
    // Coins, levels and skins show where the block ended; earnings and chests are summed over it.
    const CareerRace& last = r.perRace[to - 1];
    // The mean divides by the races in this row, not by kBlock, so a short last row is not
    // understated. winRateByBlock must be cut into the same blocks. The /14 and /7 are fixed text
    // and do not follow the report.
    std::printf("  %3zu-%-3zu %5.0f%%  %11.1f  %5d  %2d/14  %3d/7  %5d  %6d  %5d\n", from + 1, to,
                100 * s.winRateByBlock[from / block], double(earned) / double(to - from),
                last.coinsAfter, last.speedLevel, last.growthLevel, last.reachedLevel, chests,
                last.skinsOwned);
  }
  std::printf("\n%d races in %.1f s: %.0f simulated seconds per wall second\n", r.races,
              r.wallSeconds, r.simulatedSeconds / std::max(r.wallSeconds, 1e-9));
}

// Gives an empty function when stderr is not a terminal, so callers test it before calling. The
// returned function holds a reference to m, which must therefore outlive it.
std::function<void(int, int)> ProgressBar(std::mutex& m) {
  if (!isatty(STDERR_FILENO)) return {};
  return [&m](int done, int total) {
    std::lock_guard lock(m);
    // Integer division rounds down: 3 of 8 fills 40 * 3 / 8 = 15 cells and pads 25. total must not
    // be zero.
    int width = 40, filled = width * done / total;
    // The carriage return redraws the bar in place. The precision cuts the literal to the filled
    // marks, so width must not exceed its length.
    std::fprintf(stderr, "\r[%.*s%*s] %d/%d", filled, "########################################",
                 width - filled, "", done, total);
    if (done == total) std::fprintf(stderr, "\n");
  };
}

int RunCareerCommand(const Options& o) {
  CareerOptions c;
  c.races = static_cast<int>(o.career);
  c.seed = o.seed;
  c.watchAds = o.watchAds;
  c.player.kind = o.player;
  c.player.profile = o.profile;
  c.setUp = [&o](World& w) {
    GameConfig g;
    g.seed = o.seed;
    g.sdk.remoteConfigPath = o.remoteConfig;
    g.sdk.servicesConfigPath = o.servicesConfig;
    SetUpGame(w, g);  // the real start: boot scene, services, then the race scene
  };
  std::mutex m;
  c.progress = ProgressBar(m);
  CareerReport report = RunCareer(c);
  if (!o.plotFile.empty()) {
    std::ofstream out(o.plotFile);
    out << CareerPlotSvg(report);
    if (!out.flush()) {
      std::fprintf(stderr, "stilts: --plot %s: cannot write the file\n", o.plotFile.c_str());
      return 1;
    }
  }
  if (o.json)
    std::printf("%s\n", ToJsonLine(report).c_str());
  else
    PrintCareer(report);
  return 0;
}

// Each fixed rhythm races the whole run on its own; one line per rhythm, best first.
int RunRhythmsCommand(SimOptions s) {
  const std::vector<Rhythm>& rhythms = ScriptedRhythms();
  struct Row {
    Rhythm r;
    int wins, races;
    std::vector<double> rates;
  };
  std::vector<Row> rows;
  for (size_t k = 0; k < rhythms.size(); ++k) {
    // s is the function's own copy, so each round can swap in the next rhythm while the seed,
    // levels and race count stay equal for all of them.
    s.player = {PlayerKind::Rhythm, static_cast<int>(k)};
    SimReport report = RunSimulation(s);
    Row row{rhythms[k], 0, 0, {}};
    for (const LevelStats& l : report.levels) {
      row.wins += l.wins;
      row.races += l.races;
      row.rates.push_back(l.playerWinRate);
    }
    rows.push_back(row);
    if (s.progress) s.progress(static_cast<int>(k + 1), static_cast<int>(rhythms.size()));
  }
  // Rhythms with equal wins keep the order of ScriptedRhythms.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Row& a, const Row& b) { return a.wins > b.wins; });
  std::printf("%zu rhythms, %ld races each per level, seed %llu, best first\n", rows.size(),
              static_cast<long>(s.racesPerLevel), static_cast<unsigned long long>(s.seed));
  std::printf("  hold   let go   won    per level\n");
  for (const Row& row : rows) {
    std::printf("  %4.2f s %4.2f s %5.1f%%  ", row.r.hold, row.r.release,
                100.0 * row.wins / std::max(row.races, 1));
    for (double rate : row.rates) std::printf(" %5.1f%%", 100 * rate);
    std::printf("\n");
  }
  return 0;
}

int RunMergeCommand(const Options& o) {
  std::vector<SimReport> shards;
  std::string firstError;
  for (const std::string& file : o.mergeFiles) {
    std::string why;
    std::optional<std::string> text = TryReadSmallFile(file, limits::kSimReportBytes, why);
    try {
      if (!text) throw std::invalid_argument("cannot read " + file + ": " + why);
      shards.push_back(SimReportFromJson(*text, file));
    } catch (const std::invalid_argument& e) {
      if (firstError.empty()) firstError = e.what();
    }
  }
  // A shard left half-written or unreadable: the shards the others leave uncovered are the
  // tasks to run again.
  if (!firstError.empty()) {
    std::string missing = MissingShards(shards);
    std::fprintf(stderr, "stilts: sim merge: %s%s\n", Printable(firstError, 1000).c_str(),
                 missing.empty() ? "" : ("; " + missing).c_str());
    return 1;
  }
  SimReport whole = MergeShards(shards);
  if (o.json)
    std::printf("%s\n", ToJsonLine(whole).c_str());
  else
    PrintTable(whole);
  return 0;
}

}  // namespace

int RunSimCommand(const Options& o) {
  try {
    if (o.merge) return RunMergeCommand(o);
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "stilts: sim merge: %s\n", e.what());
    return 1;
  }
  if (o.career) return RunCareerCommand(o);
  SimOptions s;
  s.racesPerLevel = static_cast<int>(o.simRaces);
  s.level = o.simLevel;
  s.seed = o.seed;
  s.threads = o.threads > 0 ? o.threads
                            : std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1,
                                         limits::kSimThreads);
  s.setUp = SetUpSimulatedRace;
  s.assetDir = DefaultAssetDir();
  s.shardIndex = o.shardIndex;
  s.shardCount = o.shardCount;
  s.watchAds = o.watchAds;
  s.player.kind = o.player;
  s.player.profile = o.profile;
  if (s.level >= LevelCount(s.assetDir)) {
    std::fprintf(stderr, "stilts: --level %d: there are %d levels\n", s.level,
                 LevelCount(s.assetDir));
    return 2;
  }
  std::mutex m;
  s.progress = ProgressBar(m);
  if (o.player == PlayerKind::Rhythm) return RunRhythmsCommand(s);
  SimReport report = RunSimulation(s);
  if (o.json)
    std::printf("%s\n", ToJsonLine(report).c_str());
  else
    PrintTable(report);
  return 0;
}

}  // namespace stilts
