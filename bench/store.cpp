// Saved-progress costs: a durable write must fit well inside a frame (target under 100 µs), a
// read is a lookup in memory.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/settings_store.h"

namespace {

// A store in its own directory under /tmp, removed afterwards.
class TempStore {
 public:
  TempStore() {
    char pattern[] = "/tmp/stilts-bench-store-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    store_ = stilts::OpenSettingsStore(dir_, nullptr);
  }
  ~TempStore() {
    store_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  stilts::SettingsStore& operator*() { return *store_; }

 private:
  std::string dir_;
  std::unique_ptr<stilts::SettingsStore> store_;
};

void BM_SetIntDurable(benchmark::State& state) {
  TempStore store;
  int32_t value = 0;
  for (auto _ : state) (*store).SetInt("coins", ++value);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetIntDurable)->Unit(benchmark::kMicrosecond);

// A player action of two values (a chest's coins and key): committed once, against the two
// writes committing one by one as they did before actions had transactions.
void BM_TwoValueActionInOneTransaction(benchmark::State& state) {
  TempStore store;
  int32_t value = 0;
  for (auto _ : state) {
    stilts::InTransaction(*store, [&] {
      (*store).SetInt("coins", ++value);
      (*store).SetInt("keys", value);
    });
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TwoValueActionInOneTransaction)->Unit(benchmark::kMicrosecond);

void BM_TwoValueActionAsTwoWrites(benchmark::State& state) {
  TempStore store;
  int32_t value = 0;
  for (auto _ : state) {
    (*store).SetInt("coins", ++value);
    (*store).SetInt("keys", value);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TwoValueActionAsTwoWrites)->Unit(benchmark::kMicrosecond);

// A race's worth of writes, then the checkpoint that race preparation pays for them.
void BM_SaveAfter100Writes(benchmark::State& state) {
  TempStore store;
  int32_t value = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 100; ++i) (*store).SetInt("key" + std::to_string(i), ++value);
    state.ResumeTiming();
    (*store).Save();
  }
}
BENCHMARK(BM_SaveAfter100Writes)->Unit(benchmark::kMicrosecond);

void BM_GetIntCached(benchmark::State& state) {
  TempStore store;
  for (int i = 0; i < 50; ++i) (*store).SetInt("key" + std::to_string(i), i);
  (*store).SetInt("coins", 250);
  for (auto _ : state) benchmark::DoNotOptimize((*store).GetInt("coins", 0));
}
BENCHMARK(BM_GetIntCached);

}  // namespace

BENCHMARK_MAIN();
