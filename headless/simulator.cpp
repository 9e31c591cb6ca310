#include "headless/simulator.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <thread>

#include "content/game.h"
#include "data/limits.h"
#include "data/tuning.h"
#include "race/game_manager.h"

namespace stilts {

uint64_t Mix(uint64_t a, uint64_t b) {
  uint64_t z = a * 0x9e3779b97f4a7c15ull + b + 0x632be59bd9b4e019ull;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

uint64_t RaceSeed(uint64_t runSeed, int level, int race) {
  return Mix(Mix(runSeed, static_cast<uint64_t>(level)), static_cast<uint64_t>(race));
}

int LevelCount(const std::string& assetDir) {
  return static_cast<int>(LoadTuning(assetDir).levels.size());
}

RaceResult SimulateRace(const RaceWorldSetUp& setUp, const std::string& assetDir, int level,
                        uint64_t seed, long long* frames, bool watchAds,
                        const PlayerChoice& player) {
  World w(WorldConfig{seed, false});
  w.log().SetCapture(false);
  setUp(w, assetDir, seed);
  GameManager::Instance()->LoadLevelOverride = level;

  std::unique_ptr<RaceFinger> finger = MakePlayer(player, seed);
  RaceResult result;
  bool done = false;
  RaceDriver driver(*finger, [&](const RaceResult& r) {
    result = r;
    done = true;
  });
  driver.watchAds = watchAds;
  w.SetInputSource(&driver);
  long long n = 0;
  for (; !done && n < limits::kRaceSeconds * 60; ++n) w.Frame(1.0f / 60.0f);
  if (!done) {
    result.result = "stuck";
    result.anyStuck = true;
    result.levelIndex = level;
  }
  if (frames) *frames = n;
  return result;
}

void AddRace(LevelStats& st, const RaceResult& res) {
  ++st.races;
  st.wins += res.result == "won";
  if (res.winnerIndex >= 1 && res.winnerIndex <= 3) ++st.botWins[res.winnerIndex - 1];
  if (res.result != "stuck") st.raceTimes.push_back(res.raceSeconds);
  st.coinsPaid += res.coinsPaid;
  st.stuckRaces += res.anyStuck || res.result == "stuck";
}

void DeriveLevelFigures(LevelStats& st) {
  std::sort(st.raceTimes.begin(), st.raceTimes.end());
  double n = std::max(st.races, 1);
  st.playerWinRate = st.wins / n;
  for (int b = 0; b < 3; ++b) st.botWinRates[b] = st.botWins[b] / n;
  st.meanCoinsPaid = static_cast<double>(st.coinsPaid) / n;
  st.meanRaceSeconds = st.p90RaceSeconds = 0;
  const std::vector<double>& times = st.raceTimes;
  if (times.empty()) return;
  // Summed in ascending order, so any split of the races gives the same bits.
  double sum = 0;
  for (double t : times) sum += t;
  st.meanRaceSeconds = sum / static_cast<double>(times.size());
  size_t k = static_cast<size_t>(std::ceil(0.9 * static_cast<double>(times.size()))) - 1;
  st.p90RaceSeconds = times[std::min(k, times.size() - 1)];
}

SimReport RunSimulation(const SimOptions& o) {
  if (!o.setUp)
    throw std::logic_error("RunSimulation: SimOptions::setUp is empty; pass SetUpSimulatedRace");
  if (o.shardCount < 1 || o.shardIndex < 0 || o.shardIndex >= o.shardCount)
    throw std::invalid_argument("RunSimulation: shard " + std::to_string(o.shardIndex) + "/" +
                                std::to_string(o.shardCount) + " is not one of 0..n-1 of n");
  auto start = std::chrono::steady_clock::now();
  ValidateGameData(o.assetDir);
  std::vector<int> levels;
  if (o.level >= 0)
    levels.push_back(o.level);
  else
    for (int i = 0, n = LevelCount(o.assetDir); i < n; ++i) levels.push_back(i);

  // Races of the whole run are numbered level by level; a shard takes every n-th, which spreads
  // every level over the shards.
  const int whole = static_cast<int>(levels.size()) * o.racesPerLevel;
  std::vector<int> mine;
  for (int i = o.shardIndex; i < whole; i += o.shardCount) mine.push_back(i);
  const int total = static_cast<int>(mine.size());
  std::vector<RaceResult> results(total);
  std::vector<long long> frames(total);
  std::atomic<int> next{0}, done{0};
  auto work = [&] {
    for (int k; (k = next.fetch_add(1)) < total;) {
      int i = mine[k];
      int level = levels[i / o.racesPerLevel];
      uint64_t seed = RaceSeed(o.seed, level, i % o.racesPerLevel);
      results[k] = SimulateRace(o.setUp, o.assetDir, level, seed, &frames[k], o.watchAds, o.player);
      int d = done.fetch_add(1) + 1;
      if (o.progress) o.progress(d, total);
    }
  };
  int threads = std::max(1, std::min(o.threads, total));
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();

  SimReport report;
  report.seed = o.seed;
  report.player = o.player.kind;
  report.racesPerLevel = o.racesPerLevel;
  report.shardIndex = o.shardIndex;
  report.shardCount = o.shardCount;
  report.races = total;
  report.threads = threads;
  for (long long f : frames) report.simulatedFrames += f;
  report.simulatedSeconds = static_cast<double>(report.simulatedFrames) / 60.0;
  for (int level : levels) {
    LevelStats st;
    st.index = level;
    report.levels.push_back(st);
  }
  for (int k = 0; k < total; ++k) AddRace(report.levels[mine[k] / o.racesPerLevel], results[k]);
  for (LevelStats& st : report.levels) DeriveLevelFigures(st);
  report.wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return report;
}

SimReport MergeShards(const std::vector<SimReport>& shards) {
  if (shards.empty()) throw std::invalid_argument("no shard reports to merge");
  const SimReport& first = shards.front();
  const int n = first.shardCount;
  std::vector<int> seen(static_cast<size_t>(std::max(n, 0)), 0);
  auto levelsOf = [](const SimReport& r) {
    std::vector<int> l;
    for (const LevelStats& s : r.levels) l.push_back(s.index);
    return l;
  };
  for (const SimReport& s : shards) {
    std::string which =
        "shard " + std::to_string(s.shardIndex) + "/" + std::to_string(s.shardCount);
    if (s.shardCount != n)
      throw std::invalid_argument(which + " belongs to a run split " +
                                  std::to_string(s.shardCount) + " ways, the first to " +
                                  std::to_string(n));
    if (s.shardIndex < 0 || s.shardIndex >= n)
      throw std::invalid_argument(which + " is not one of 0.." + std::to_string(n - 1));
    if (s.seed != first.seed || s.player != first.player ||
        s.racesPerLevel != first.racesPerLevel || levelsOf(s) != levelsOf(first))
      throw std::invalid_argument(which +
                                  " comes from another run (seed, player, races per level or "
                                  "levels differ from the first report's)");
    if (seen[s.shardIndex]++) throw std::invalid_argument(which + " is given twice");
  }
  for (int i = 0; i < n; ++i)
    if (!seen[i])
      throw std::invalid_argument("shard " + std::to_string(i) + "/" + std::to_string(n) +
                                  " is missing");

  SimReport whole;
  whole.seed = first.seed;
  whole.player = first.player;
  whole.racesPerLevel = first.racesPerLevel;
  whole.levels.resize(first.levels.size());
  for (const SimReport& s : shards) {
    whole.races += s.races;
    whole.threads += s.threads;
    whole.wallSeconds = std::max(whole.wallSeconds, s.wallSeconds);
    whole.simulatedFrames += s.simulatedFrames;
    for (size_t l = 0; l < s.levels.size(); ++l) {
      const LevelStats& from = s.levels[l];
      LevelStats& to = whole.levels[l];
      to.index = from.index;
      to.races += from.races;
      to.wins += from.wins;
      for (int b = 0; b < 3; ++b) to.botWins[b] += from.botWins[b];
      to.coinsPaid += from.coinsPaid;
      to.stuckRaces += from.stuckRaces;
      to.raceTimes.insert(to.raceTimes.end(), from.raceTimes.begin(), from.raceTimes.end());
    }
  }
  whole.simulatedSeconds = static_cast<double>(whole.simulatedFrames) / 60.0;
  for (LevelStats& st : whole.levels) DeriveLevelFigures(st);
  return whole;
}

}  // namespace stilts
