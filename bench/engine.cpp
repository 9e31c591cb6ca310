// Engine overhead per frame and per named call, side by side with an empty world.
#include <benchmark/benchmark.h>

#include "platform/engine.h"

namespace {

using stilts::Behaviour;
using stilts::World;

class Ticker : public Behaviour {
 public:
  int ticks = 0;
  void onTick() override { ++ticks; }
  void onPhysicsTick() override { ++ticks; }
};

class Caller : public Behaviour {
 public:
  int calls = 0;
  Caller() { Expose("Ping", &Caller::Ping); }
  void Ping() { ++calls; }
};

// One frame of a world holding `n` ticking behaviours (physics with nothing in it).
void BM_Frame(benchmark::State& state) {
  World w;
  for (int i = 0; i < state.range(0); ++i) w.CreateObject("t").AddComponent<Ticker>();
  w.Frame(1.0f / 60.0f);
  for (auto _ : state) w.Frame(1.0f / 60.0f);
  state.SetLabel(std::to_string(state.range(0)) + " behaviours");
}
BENCHMARK(BM_Frame)->Arg(0)->Arg(1000);

// A delayed call scheduled and fired within one frame, against the same frame without it.
void BM_NamedCall(benchmark::State& state) {
  World w;
  Caller& c = w.CreateObject("c").AddComponent<Caller>();
  w.Frame(1.0f / 60.0f);
  bool withCall = state.range(0) != 0;
  for (auto _ : state) {
    if (withCall) c.Invoke("Ping", 0.0f);
    w.Frame(1.0f / 60.0f);
  }
  if (withCall && c.calls != static_cast<int>(state.iterations()))
    state.SkipWithError("lost calls");
  state.SetLabel(withCall ? "frame + one named call" : "frame alone");
}
BENCHMARK(BM_NamedCall)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
