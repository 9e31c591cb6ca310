// Engine overhead per frame and per named call, side by side with an empty world; component
// look-ups and a finger press on a race-sized UI.
#include <benchmark/benchmark.h>

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/ui.h"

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

// A world like a race's: most behaviours only react to events (no tick of their own), and
// some sit on hidden objects.
class Listener : public Behaviour {
 public:
  int created = 0;
  void onCreated() override { ++created; }
};

void BM_FrameMostlyQuiet(benchmark::State& state) {
  World w;
  for (int i = 0; i < 1000; ++i) {
    auto& o = w.CreateObject("b");
    if (i % 10 == 0)
      o.AddComponent<Ticker>();
    else
      o.AddComponent<Listener>();
    if (i % 3 == 0) o.SetActive(false);
  }
  w.Frame(1.0f / 60.0f);
  for (auto _ : state) w.Frame(1.0f / 60.0f);
  state.SetLabel("1000 behaviours, 100 ticking, a third hidden");
}
BENCHMARK(BM_FrameMostlyQuiet);

class Marker : public stilts::Component {};

// An object with seven components, looking up the last one (0) or one it does not have (1).
void BM_GetComponent(benchmark::State& state) {
  World w;
  auto& o = w.CreateObject("o");
  o.AddComponent<stilts::UiRect>();
  o.AddComponent<stilts::UiImage>();
  o.AddComponent<stilts::UiText>();
  o.AddComponent<Ticker>();
  o.AddComponent<Caller>();
  o.AddComponent<Listener>();
  o.AddComponent<stilts::UiButton>();
  const bool miss = state.range(0) != 0;
  for (auto _ : state) {
    if (miss)
      benchmark::DoNotOptimize(o.GetComponent<Marker>());
    else
      benchmark::DoNotOptimize(o.GetComponent<stilts::UiButton>());
  }
  state.SetLabel(miss ? "absent" : "last of seven");
}
BENCHMARK(BM_GetComponent)->Arg(0)->Arg(1);

// A press and release of the finger over the game world, with a race's numbers: 700 objects,
// 280 of them UI elements, 40 of those buttons.
void BM_FingerPress(benchmark::State& state) {
  World w;
  for (int i = 0; i < 700; ++i) {
    auto& o = w.CreateObject("o");
    if (i % 5 > 1) continue;
    auto& r = o.AddComponent<stilts::UiRect>();
    r.anchor = r.pivot = {0, 0};
    r.size = {40, 40};
    r.raycastTarget = i % 2 == 0;
    o.transform().SetLocalPosition({static_cast<float>(i % 12) * 45, 500 + (i % 9) * 45.0f, 0});
    o.AddComponent<stilts::UiImage>();
    if (i % 7 == 0) o.AddComponent<stilts::UiButton>();
  }
  for (auto _ : state) {
    w.input().Press({270, 200});
    w.input().Release({270, 200});
  }
}
BENCHMARK(BM_FingerPress);

}  // namespace

BENCHMARK_MAIN();
