// What one windowed frame costs at the portrait default size: the renderer's crowded test scene
// (tests/support/render_scene.h), about 250 mesh objects and a HUD of ~30 elements.
// Run under Xvfb with software GL and LP_NUM_THREADS set to the core count:
//   xvfb-run -a -s "-screen 0 1280x1280x24" build/release/bench/bench_render_frame
// Counters are medians over the run, in milliseconds. The profiled variant waits for the GPU
// after every pass, so its shares split the frame honestly (its total runs a little longer).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "platform/render.h"
#include "platform/ui.h"
#include "render/window.h"
#include "tests/support/render_scene.h"

namespace {

using namespace stilts;

void RunFrames(benchmark::State& state, bool profiled) {
  std::string why;
  if (!render::DisplayAvailable(&why)) {
    state.SkipWithError(("no display (run under xvfb-run): " + why).c_str());
    return;
  }
  render_scene::Scene scene(render_scene::Scene::Kind::Crowded);
  render::WindowOptions options;
  options.vsync = false;
  options.title = "bench";
  render::Window win(options);
  win.SetProfiling(profiled);
  scene.world.SetInputSource(&win);
  scene.world.SetFrameRenderer(&win);
  int frame = 0;
  for (int i = 0; i < 30; ++i) {  // shader variants compile on first use: keep them out
    scene.Step(frame++);
    scene.world.Frame(1.0f / 60);
  }

  std::vector<double> total, scenePass, uiPass, present;
  for (auto _ : state) {
    scene.Step(frame++);
    auto t0 = std::chrono::steady_clock::now();
    scene.world.Frame(1.0f / 60);
    auto t1 = std::chrono::steady_clock::now();
    const render::FrameTimings& ft = win.lastFrameTimings();
    total.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    scenePass.push_back(ft.sceneMs);
    uiPass.push_back(ft.uiMs);
    present.push_back(ft.presentMs);
  }
  auto median = [](std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  };
  double m3d = median(scenePass), mui = median(uiPass), mpresent = median(present);
  double parts = std::max(m3d + mui + mpresent, 1e-9);
  state.counters["frame_ms"] = median(total);
  state.counters["scene_ms"] = m3d;
  state.counters["ui_ms"] = mui;
  state.counters["present_ms"] = mpresent;
  state.counters["scene_share"] = m3d / parts;
  state.counters["ui_share"] = mui / parts;
  state.counters["present_share"] = mpresent / parts;
  state.counters["mesh_objects"] = scene.meshObjects;
  state.counters["draw_calls"] = win.lastFrameTimings().drawCalls;
  state.counters["ui_elements"] = win.lastFrameTimings().uiElements;
}

void BM_RenderFrame(benchmark::State& state) {
  RunFrames(state, false);
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);

void BM_RenderFrameProfiled(benchmark::State& state) {
  RunFrames(state, true);
}
BENCHMARK(BM_RenderFrameProfiled)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
