// Building a race world, a whole autopilot race headless, and the simulator's scaling over
// threads.
#include <benchmark/benchmark.h>

#include <memory>
#include <thread>

#include "app/composition.h"
#include "content/game.h"
#include "headless/simulator.h"

namespace {

using namespace stilts;

// The world of one simulated race, built as the simulator builds one before each race (after
// its one check of the data); the teardown is left out.
void BM_RaceWorldSetUp(benchmark::State& state) {
  const std::string assets = DefaultAssetDir();
  ValidateGameData(assets);
  uint64_t seed = 1;
  for (auto _ : state) {
    auto w = std::make_unique<World>(WorldConfig{seed, false});
    w->log().SetCapture(false);
    SetUpSimulatedRace(*w, assets, seed++);
    state.PauseTiming();
    w.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RaceWorldSetUp)->Unit(benchmark::kMicrosecond);

// One race from a fresh world, on every shipped level: reports game seconds raced per CPU
// second (target: 2000 over all levels, 1600 on the worst).
void BM_FullRace(benchmark::State& state) {
  double simulated = 0;
  uint64_t seed = 1;
  for (auto _ : state) {
    long long frames = 0;
    SimulateRace(SetUpSimulatedRace, DefaultAssetDir(), static_cast<int>(state.range(0)), seed++,
                 &frames);
    simulated += static_cast<double>(frames) / 60.0;
  }
  state.counters["game_s_per_cpu_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
  state.SetLabel("level " + std::to_string(state.range(0)));
}
// Registered at start-up, so that every level the data ships is raced.
const bool kFullRaceRegistered = [] {
  benchmark::RegisterBenchmark("BM_FullRace", BM_FullRace)
      ->DenseRange(0, LevelCount(DefaultAssetDir()) - 1)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(8);
  return true;
}();

// The same 120 races on T threads; compare races per wall second against T = 1. Enough races
// that the last round of a pool does not leave most threads idle.
void BM_Simulator(benchmark::State& state) {
  SimOptions o;
  o.racesPerLevel = 30;
  o.threads = static_cast<int>(state.range(0));
  o.setUp = SetUpSimulatedRace;
  o.assetDir = DefaultAssetDir();
  int races = 0;
  for (auto _ : state) races += RunSimulation(o).races;
  state.counters["races_per_s"] = benchmark::Counter(races, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Simulator)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(static_cast<int>(std::thread::hardware_concurrency()))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
