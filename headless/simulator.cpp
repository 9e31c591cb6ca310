#include "headless/simulator.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <thread>

#include "content/game.h"
#include "data/tuning.h"
#include "headless/autopilot.h"
#include "race/game_manager.h"

namespace stilts {

namespace {

uint64_t Mix(uint64_t a, uint64_t b) {
  uint64_t z = a * 0x9e3779b97f4a7c15ull + b + 0x632be59bd9b4e019ull;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

constexpr double kRaceLimitSeconds = 300;

}  // namespace

int LevelCount(const std::string& assetDir) {
  return static_cast<int>(LoadTuning(assetDir).levels.size());
}

RaceResult SimulateRace(const RaceWorldSetUp& setUp, const std::string& assetDir, int level,
                        uint64_t seed, double* simulatedSeconds) {
  World w(WorldConfig{seed, false});
  w.log().SetCapture(false);
  setUp(w, assetDir, seed);
  GameManager::Instance()->LoadLevelOverride = level;

  Autopilot pilot;
  RaceResult result;
  bool done = false;
  RaceDriver driver(pilot, [&](const RaceResult& r) {
    result = r;
    done = true;
  });
  w.SetInputSource(&driver);
  while (!done && w.time().time < kRaceLimitSeconds) w.Frame(1.0f / 60.0f);
  if (!done) {
    result.result = "stuck";
    result.anyStuck = true;
    result.levelIndex = level;
  }
  if (simulatedSeconds) *simulatedSeconds = w.time().time;
  return result;
}

SimReport RunSimulation(const SimOptions& o) {
  if (!o.setUp)
    throw std::logic_error("RunSimulation: SimOptions::setUp is empty; pass SetUpSimulatedRace");
  auto start = std::chrono::steady_clock::now();
  ValidateGameData(o.assetDir);
  std::vector<int> levels;
  if (o.level >= 0)
    levels.push_back(o.level);
  else
    for (int i = 0, n = LevelCount(o.assetDir); i < n; ++i) levels.push_back(i);

  const int total = static_cast<int>(levels.size()) * o.racesPerLevel;
  std::vector<RaceResult> results(total);
  std::vector<double> seconds(total);
  std::atomic<int> next{0}, done{0};
  auto work = [&] {
    for (int i; (i = next.fetch_add(1)) < total;) {
      int level = levels[i / o.racesPerLevel];
      uint64_t seed = Mix(Mix(o.seed, static_cast<uint64_t>(level)), i % o.racesPerLevel);
      results[i] = SimulateRace(o.setUp, o.assetDir, level, seed, &seconds[i]);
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
  report.races = total;
  report.threads = threads;
  for (double s : seconds) report.simulatedSeconds += s;
  for (size_t l = 0; l < levels.size(); ++l) {
    LevelStats st;
    st.index = levels[l];
    std::vector<double> times;
    int wins = 0;
    std::array<int, 3> botWins{};
    double coins = 0;
    for (int r = 0; r < o.racesPerLevel; ++r) {
      const RaceResult& res = results[l * o.racesPerLevel + r];
      ++st.races;
      wins += res.result == "won";
      if (res.winnerIndex >= 1 && res.winnerIndex <= 3) ++botWins[res.winnerIndex - 1];
      if (res.result != "stuck") times.push_back(res.raceSeconds);
      coins += res.coinsPaid;
      st.stuckRaces += res.anyStuck || res.result == "stuck";
    }
    double n = st.races;
    st.playerWinRate = wins / n;
    for (int b = 0; b < 3; ++b) st.botWinRates[b] = botWins[b] / n;
    st.meanCoinsPaid = coins / n;
    if (!times.empty()) {
      std::sort(times.begin(), times.end());
      double sum = 0;
      for (double t : times) sum += t;
      st.meanRaceSeconds = sum / static_cast<double>(times.size());
      size_t k = static_cast<size_t>(std::ceil(0.9 * static_cast<double>(times.size()))) - 1;
      st.p90RaceSeconds = times[std::min(k, times.size() - 1)];
    }
    report.levels.push_back(st);
  }
  report.wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return report;
}

}  // namespace stilts
