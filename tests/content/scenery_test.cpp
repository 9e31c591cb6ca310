// Scenery: only a drawn world has it, it stays out of the racers' corridor, and it never stands
// between the race camera and a racer, a bar, a coin or the finish.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/composition.h"
#include "content/level_watch.h"
#include "content/scenery.h"
#include "data/asset_dir.h"
#include "data/level_data.h"
#include "headless/autopilot.h"
#include "headless/race_driver.h"
#include "platform/render.h"
#include "race/game_manager.h"

namespace stilts {
namespace {

// Draws nothing, but makes the world one that is drawn.
class NoDrawing : public FrameRenderer {
 public:
  void Render(World&) override {}
};

struct Box {
  Vec3 lo, hi;
};

// A box around the item: the mesh's own bounds, turned and scaled as the item is.
Box Bounds(const SceneryField& field, const SceneryField::Item& i) {
  // How far each mesh reaches from its centre (the models' vertex extremes).
  const std::string& m = field.mesh.name;
  const float half = m == "models/hex_prism.obj" ? 0.58f
                     : m == "models/gem.obj"     ? 0.6f
                     : m == "models/rock.obj"    ? 0.45f
                                                 : 0.5f;
  const Quat q = Quat::Euler(i.rotation);
  Vec3 reach{};
  for (int axis = 0; axis < 3; ++axis) {
    Vec3 a{axis == 0 ? 1.0f : 0, axis == 1 ? 1.0f : 0, axis == 2 ? 1.0f : 0};
    const float s = (axis == 0 ? i.scale.x : axis == 1 ? i.scale.y : i.scale.z) * half;
    Vec3 d = q * a * s;
    reach = reach + Vec3{std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)};
  }
  const Vec3 c = field.transform().TransformPoint(i.position);
  return {c - reach, c + reach};
}

// Whether the segment from `a` to `b` passes through the box (slabs).
bool Crosses(Vec3 a, Vec3 b, const Box& box) {
  float t0 = 0, t1 = 1;
  const float from[3] = {a.x, a.y, a.z}, to[3] = {b.x, b.y, b.z};
  const float lo[3] = {box.lo.x, box.lo.y, box.lo.z}, hi[3] = {box.hi.x, box.hi.y, box.hi.z};
  for (int k = 0; k < 3; ++k) {
    const float d = to[k] - from[k];
    if (std::fabs(d) < 1e-6f) {
      if (from[k] < lo[k] || from[k] > hi[k]) return false;
      continue;
    }
    float u = (lo[k] - from[k]) / d, v = (hi[k] - from[k]) / d;
    if (u > v) std::swap(u, v);
    t0 = std::max(t0, u);
    t1 = std::min(t1, v);
    if (t0 > t1) return false;
  }
  return true;
}

std::vector<Box> Scenery(World& w, size_t& items) {
  std::vector<Box> boxes;
  items = 0;
  for (const auto& o : w.objects())
    if (o && o->activeInHierarchy())
      if (auto* f = o->GetComponent<SceneryField>())
        for (const auto& i : f->items) {
          boxes.push_back(Bounds(*f, i));
          ++items;
        }
  return boxes;
}

class SceneryRace : public ::testing::TestWithParam<const char*> {};

// Levels of different themes and shapes: bars, hills, trenches, a ramp finish.
TEST_P(SceneryRace, NothingStandsInTheCorridorOrBeforeTheCamera) {
  World w{WorldConfig{3, false}};
  NoDrawing drawing;
  w.SetFrameRenderer(&drawing);
  SetUpGame(w, GameConfig{});
  LevelFileWatch level(DefaultAssetDir() + "/levels/" + GetParam(), false);
  Autopilot pilot;
  int races = 0;
  RaceDriver driver(pilot, [&](const RaceResult&) { ++races; });
  w.SetInputSource(&driver);

  std::vector<Box> boxes;
  size_t items = 0;
  int looks = 0;
  std::string hidden;
  for (int f = 0; f < 60 * 150 && races == 0; ++f) {
    w.Frame(1.0f / 60);
    level.AfterFrame(w, w.time().time);
    GameManager* gm = GameManager::Instance(w);
    if (!gm || !gm->onPlay || f % 20) continue;
    if (boxes.empty()) {
      boxes = Scenery(w, items);
      ASSERT_GT(items, 200u);
      // The corridor: the track's width, from under its floor to well over the tallest racer
      // and the highest bar. Only the supports come under it and the clouds over it.
      const LevelData data = LoadLevelData(DefaultAssetDir() + "/levels/" + GetParam());
      for (const Box& b : boxes) {
        if (b.hi.x <= -6 || b.lo.x >= 6 || b.hi.z < -20 || b.lo.z > data.finishZ + 90) continue;
        float under = 1e9f, over = -1e9f;
        for (const PieceData& p : data.track)
          if (std::fabs(p.position.z - (b.lo.z + b.hi.z) / 2) < p.size.z / 2) {
            under = std::min(under, p.position.y - p.size.y / 2);
            over = std::max(over, p.position.y + p.size.y / 2);
          }
        EXPECT_TRUE(b.hi.y <= under + 0.01f || b.lo.y >= over + 14)
            << "from y " << b.lo.y << " to " << b.hi.y << " at z " << b.lo.z;
      }
    }
    Camera* camera = w.FindComponent<Camera>();
    ASSERT_NE(camera, nullptr);
    const Vec3 eye = camera->transform().position();
    std::vector<std::pair<std::string, Vec3>> targets;
    for (const auto& g : gm->gamers)
      if (g) targets.push_back({g->name(), g->transform().position()});
    for (GameObject* o : w.FindAllWithTag("upperObstacle"))
      targets.push_back(
          {o->name(), o->transform().position() - Vec3{0, o->transform().localScale().y / 2, 0}});
    for (GameObject* o : w.FindAllWithTag("Money"))
      targets.push_back({"coin", o->transform().position()});
    if (GameObject* line = w.FindByName("FinishLine"))
      targets.push_back({"finish", line->transform().position()});
    for (const auto& [name, at] : targets) {
      if (at.z < eye.z || at.z - eye.z > 120) continue;  // behind the camera, or lost in the fog
      ++looks;
      for (const Box& b : boxes)
        if (Crosses(eye, at, b) && hidden.size() < 400)
          hidden += name + " at z " + std::to_string(static_cast<int>(at.z)) + "; ";
    }
  }
  EXPECT_EQ(races, 1);
  EXPECT_GT(looks, 500);
  EXPECT_EQ(hidden, "");
}

INSTANTIATE_TEST_SUITE_P(Levels, SceneryRace,
                         ::testing::Values("02-low-bars.json", "06-trenches.json",
                                           "08-ramp-finish.json", "13-jagged-rollers.json",
                                           "17-windy-canyon.json"),
                         [](const auto& info) {
                           std::string n = info.param;
                           n = n.substr(0, n.find('.'));
                           std::replace(n.begin(), n.end(), '-', '_');
                           return n;
                         });

TEST(Scenery, AHeadlessRaceBuildsNone) {
  World w{WorldConfig{3, false}};
  SetUpGame(w, GameConfig{});
  for (int f = 0; f < 600 && !GameManager::Instance(w); ++f) w.Frame(1.0f / 60);
  for (int f = 0; f < 5; ++f) w.Frame(1.0f / 60);
  ASSERT_NE(w.FindWithTag("Level"), nullptr);
  EXPECT_EQ(w.FindComponent<SceneryField>(), nullptr);
  // The look of the air is there for a window to pick up; it costs the race nothing.
  EXPECT_NE(w.FindComponent<Environment>(), nullptr);
}

}  // namespace
}  // namespace stilts
