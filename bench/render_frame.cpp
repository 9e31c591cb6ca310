// What one windowed frame costs at the portrait default size: a race-like scene of about 250
// mesh objects (four racers of seven boxes, ~150 track tiles, coins) and a HUD of ~30 elements.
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

namespace {

using namespace stilts;

GameObject& Box(World& w, const char* name, Vec3 pos, Vec3 scale, Color color,
                Transform* parent = nullptr, const char* mesh = "box") {
  GameObject& o = w.CreateObject(name, parent);
  o.transform().SetLocalPosition(pos);
  o.transform().SetLocalScale(scale);
  o.AddComponent<MeshFilter>().mesh.name = mesh;
  o.AddComponent<MeshRenderer>().materials[0].color = color;
  return o;
}

UiRect& Element(World& w, const char* name, Vec2 anchor, Vec2 pos, Vec2 size) {
  GameObject& o = w.CreateObject(name);
  auto& r = o.AddComponent<UiRect>();
  r.anchor = r.pivot = anchor;
  r.size = size;
  o.transform().SetLocalPosition({pos.x, pos.y, 0});
  return r;
}

void Text(UiRect& r, const char* s, float size, TextAlign align = TextAlign::Center) {
  auto& t = r.gameObject().AddComponent<UiText>();
  t.text = s;
  t.fontSize = size;
  t.align = align;
}

void Image(UiRect& r, Color c, float fill = 1) {
  auto& i = r.gameObject().AddComponent<UiImage>();
  i.color = c;
  i.fillAmount = fill;
}

struct RaceScene {
  World world;
  Transform* camera = nullptr;
  std::vector<Transform*> racers;
  std::vector<Transform*> legs;
  std::vector<Transform*> coins;
  int meshObjects = 0;

  RaceScene() {
    GameObject& cam = world.CreateObject("Camera");
    cam.AddComponent<Camera>();
    camera = &cam.transform();

    const Color tiles[2] = {{0.56f, 0.70f, 0.52f, 1}, {0.50f, 0.64f, 0.47f, 1}};
    for (int i = 0; i < 150; ++i) Box(world, "Tile", {0, -0.5f, i * 2.0f}, {8, 1, 2}, tiles[i % 2]);
    const Color colours[4] = {{0.95f, 0.30f, 0.25f, 1},
                              {0.25f, 0.55f, 0.95f, 1},
                              {0.98f, 0.80f, 0.20f, 1},
                              {0.55f, 0.35f, 0.90f, 1}};
    for (int r = 0; r < 4; ++r) {
      GameObject& root = world.CreateObject("Racer");
      root.transform().SetPosition({-2.7f + r * 1.8f, 0, 4.0f + r});
      Transform* t = &root.transform();
      Box(world, "Body", {0, 2.4f, 0}, {0.9f, 0.9f, 0.9f}, colours[r], t);
      for (float s : {-1.0f, 1.0f}) {
        legs.push_back(
            &Box(world, "Leg", {s * 0.28f, 1.0f, 0}, {0.16f, 2, 0.16f}, {0.92f, 0.92f, 0.94f, 1}, t)
                 .transform());
        Box(world, "Knee", {s * 0.28f, 1.0f, 0}, {0.22f, 0.22f, 0.22f}, {0.3f, 0.3f, 0.35f, 1}, t);
        Box(world, "Foot", {s * 0.28f, 0.06f, 0.1f}, {0.3f, 0.12f, 0.45f}, {0.2f, 0.2f, 0.25f, 1},
            t);
      }
      racers.push_back(t);
    }
    for (int i = 0; i < 70; ++i)
      coins.push_back(&Box(world, "Coin", {(i % 3 - 1) * 2.0f, 1.0f, 12.0f + i * 4},
                           {0.7f, 0.08f, 0.7f}, {1.0f, 0.82f, 0.15f, 1}, nullptr, "cylinder")
                           .transform());
    meshObjects = 150 + 4 * 7 + 70;

    // HUD: top bar, counters, progress gauge, a leaderboard of four rows, pause and boost buttons.
    Image(Element(world, "TopBar", {0.5f, 1}, {0, 0}, {540, 110}), {0.05f, 0.1f, 0.2f, 0.35f});
    Text(Element(world, "Coins", {0, 1}, {24, -24}, {200, 60}), "1234", 48, TextAlign::Left);
    Text(Element(world, "Rank", {1, 1}, {-24, -24}, {200, 60}), "2nd / 4", 40, TextAlign::Right);
    Image(Element(world, "GaugeBack", {0.5f, 1}, {0, -130}, {400, 26}), {0, 0, 0, 0.3f});
    Image(Element(world, "Gauge", {0.5f, 1}, {0, -130}, {400, 26}), {0.3f, 0.9f, 0.4f, 1}, 0.6f);
    Text(Element(world, "Level", {0.5f, 1}, {0, -165}, {300, 40}), "Level 12", 26);
    const char* names[4] = {"You", "Bolt", "Stretch", "Lanky"};
    for (int i = 0; i < 4; ++i) {
      float y = 220 - i * 56.0f;
      Image(Element(world, "Row", {0, 0.5f}, {16, y}, {220, 48}), {0, 0, 0, 0.35f});
      Text(Element(world, "Place", {0, 0.5f}, {24, y}, {40, 48}), std::to_string(i + 1).c_str(),
           26);
      Text(Element(world, "Name", {0, 0.5f}, {70, y}, {120, 48}), names[i], 24, TextAlign::Left);
      Text(Element(world, "Dist", {0, 0.5f}, {170, y}, {60, 48}), "42m", 22, TextAlign::Right);
    }
    for (int i = 0; i < 2; ++i) {
      UiRect& b =
          Element(world, i ? "Boost" : "Pause", {0.5f, 0}, {i ? 110.0f : -110.0f, 70}, {190, 90});
      b.raycastTarget = true;
      Image(b, i ? Color{0.2f, 0.75f, 0.3f, 1} : Color{0.95f, 0.55f, 0.15f, 1});
      b.gameObject().AddComponent<UiButton>().label = i ? "BOOST" : "PAUSE";
    }
    Text(Element(world, "Hint", {0.5f, 0.5f}, {0, 160}, {460, 120}),
         "Hold to grow your stilts, release to shrink!", 30);
    Text(Element(world, "Combo", {0.5f, 0.5f}, {0, 60}, {300, 80}), "x3 COMBO", 54);
    Text(Element(world, "Speed", {1, 0}, {-20, 180}, {160, 40}), "12.5 m/s", 24, TextAlign::Right);
    Image(Element(world, "Track map", {1, 0.5f}, {-16, 0}, {14, 300}), {1, 1, 1, 0.35f});
    Image(Element(world, "Me on map", {1, 0.5f}, {-13, -40}, {20, 20}), {0.95f, 0.3f, 0.25f, 1});
    Text(Element(world, "Timer", {0, 0}, {20, 180}, {160, 40}), "0:42.7", 26, TextAlign::Left);
  }

  // Racers run down the track, stilts pump, coins spin and the camera follows.
  void Step(int frame) {
    float t = frame / 60.0f;
    float z = std::fmod(t * 8.0f, 220.0f);
    for (size_t i = 0; i < racers.size(); ++i)
      racers[i]->SetLocalPosition({-2.7f + i * 1.8f, 0, z + 4.0f + i});
    for (size_t i = 0; i < legs.size(); ++i)
      legs[i]->SetLocalScale({0.16f, 1.5f + std::sin(t * 3 + i) * 0.8f, 0.16f});
    for (Transform* c : coins) c->SetLocalEulerAngles({90, t * 180, 0});
    camera->SetPosition({0, 6, z - 5});
    camera->LookAt({0, 1, z + 14});
  }
};

void RunFrames(benchmark::State& state, bool profiled) {
  std::string why;
  if (!render::DisplayAvailable(&why)) {
    state.SkipWithError(("no display (run under xvfb-run): " + why).c_str());
    return;
  }
  RaceScene scene;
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
