// A frame of a real race in the window: the game scene, three bots and the autopilot, at the
// portrait default size. Run under Xvfb with software GL and LP_NUM_THREADS at the core count:
//   xvfb-run -a -s "-screen 0 1280x1280x24" build/release/bench/bench_game_frame
// Counters are medians over the measured frames, in milliseconds: wall time, the main thread's
// CPU time, and the split between game logic, physics and drawing.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "app/composition.h"
#include "audio/sdl_audio.h"
#include "content/game.h"
#include "headless/autopilot.h"
#include "render/window.h"

namespace {

using namespace stilts;

double ThreadCpuMs() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void BM_GameRaceFrame(benchmark::State& state) {
  std::string why;
  if (!render::DisplayAvailable(&why)) {
    state.SkipWithError(("no display: " + why).c_str());
    return;
  }
  World world(WorldConfig{3, false});
  GameConfig config;
  config.skipBoot = true;
  SetUpGame(world, config);
  world.SetService<Audio>(audio::OpenWindowAudio(world.log(), true, true));
  render::WindowOptions options;
  options.vsync = false;
  render::Window window(options);
  Autopilot pilot;
  RaceDriver driver(pilot, [](const RaceResult&) {});
  window.SetChainedInput(&driver);
  world.SetInputSource(&window);
  world.SetFrameRenderer(&window);
  world.SetProfiling(true);
  for (int i = 0; i < 180; ++i) world.Frame(1.0f / 60.0f);  // into the race

  std::vector<double> wall, cpu, logic, physics, draw;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    double c0 = ThreadCpuMs();
    world.Frame(1.0f / 60.0f);
    cpu.push_back(ThreadCpuMs() - c0);
    wall.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    const FrameProfile& p = world.lastFrameProfile();
    logic.push_back(p.logicMs);
    physics.push_back(p.physicsMs);
    draw.push_back(p.renderMs);
  }
  double l = Median(logic), ph = Median(physics), d = Median(draw), sum = l + ph + d;
  state.counters["frame_ms"] = Median(wall);
  state.counters["cpu_ms"] = Median(cpu);
  state.counters["logic_ms"] = l;
  state.counters["physics_ms"] = ph;
  state.counters["draw_ms"] = d;
  state.counters["logic_share"] = l / sum;
  state.counters["physics_share"] = ph / sum;
  state.counters["draw_share"] = d / sum;
}
BENCHMARK(BM_GameRaceFrame)->Iterations(900)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
