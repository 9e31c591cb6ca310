// The chase camera in real windows of a phone's and a desktop's shape: the player's racer stays
// clear of the HUD all race long, with the track ahead of it in view; whatever stands between the
// camera and the racer is drawn see-through, and the first race's hint keeps off every racer.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/composition.h"
#include "content/world_label.h"
#include "headless/autopilot.h"
#include "headless/race_driver.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "race/game_manager.h"
#include "race/player_script.h"
#include "render/window.h"
#include "tests/support/window_fixture.h"

namespace stilts {
namespace {

bool Under(const GameObject& o, const std::string& rootName) {
  for (const Transform* t = &o.transform(); t; t = t->parent())
    if (t->gameObject().name() == rootName) return true;
  return false;
}

// The wall prompt points at the racer: it is read over it.
bool Teaching(const GameObject& o) {
  return Under(o, "LetGoPrompt");
}

// Whether `p` lies inside the convex outline of `points` (a box's projected corners).
bool InsideOutline(std::vector<Vec2> points, Vec2 p) {
  std::sort(points.begin(), points.end(),
            [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  auto cross = [](Vec2 o, Vec2 a, Vec2 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  };
  std::vector<Vec2> hull(2 * points.size());
  size_t k = 0;
  for (Vec2 q : points) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], q) <= 0) --k;
    hull[k++] = q;
  }
  for (size_t i = points.size() - 1, lower = k + 1; i > 0; --i) {
    while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i - 1]) <= 0) --k;
    hull[k++] = points[i - 1];
  }
  --k;
  if (k < 3) return false;
  for (size_t i = 0; i < k; ++i)
    if (cross(hull[i], hull[(i + 1) % k], p) < 0) return false;
  return true;
}

// The boxes that stand wholly nearer the camera than the player's racer and whose outline on
// screen covers the racer's middle, and which of them were not drawn see-through.
std::string HiddenBehind(World& w, const Camera& camera, GameObject& player, const Rect& racer,
                         const std::vector<const GameObject*>& faded, int& occluders) {
  const Vec3 eye = camera.transform().position();
  const Vec3 forward = camera.transform().forward();
  const float racerDepth = Dot(player.transform().position() - eye, forward);
  const Vec2 middle{racer.x + racer.w / 2, racer.y + racer.h / 2};
  std::string missed;
  for (const auto& owned : w.objects()) {
    if (!owned) continue;
    GameObject& o = *owned;
    auto* look = o.GetComponent<MeshRenderer>();
    auto* mesh = o.GetComponent<MeshFilter>();
    if (!look || !look->enabled || !mesh || mesh->mesh.name != "box" || !o.activeInHierarchy())
      continue;
    if (Under(o, player.name())) continue;
    std::vector<Vec2> outline;
    bool nearer = true;
    for (int k = 0; k < 8 && nearer; ++k) {
      Vec3 corner = o.transform().TransformPoint(
          {k & 1 ? 0.5f : -0.5f, k & 2 ? 0.5f : -0.5f, k & 4 ? 0.5f : -0.5f});
      Vec2 c;
      nearer =
          Dot(corner - eye, forward) < racerDepth - 1.5f && WorldLabel::Project(camera, corner, c);
      outline.push_back(c);
    }
    if (!nearer || !InsideOutline(outline, middle)) continue;
    ++occluders;
    if (std::find(faded.begin(), faded.end(), &o) == faded.end()) missed += o.name() + " ";
  }
  return missed;
}

std::string Describe(const Rect& r) {
  char s[80];
  std::snprintf(s, sizeof s, "(%.0f,%.0f %.0fx%.0f)", r.x, r.y, r.w, r.h);
  return s;
}

struct Size {
  int width, height;
};

class Framing : public WindowFixture<::testing::TestWithParam<Size>> {};

TEST_P(Framing, PlayersRacerStaysInSightAllRace) {
  const Size size = GetParam();
  World w{WorldConfig{3, false}};
  GameConfig config;
  config.seed = 3;
  config.dataDir = (dir / "data").string();
  SetUpGame(w, config);
  render::WindowOptions wo;
  wo.vsync = false;
  wo.width = size.width;
  wo.height = size.height;
  render::Window window(wo);
  w.SetFrameRenderer(&window);
  Autopilot pilot;
  int races = 0;
  RaceDriver driver(pilot, [&](const RaceResult&) { ++races; });
  window.SetChainedInput(&driver);
  w.SetInputSource(&window);

  int checked = 0, occluders = 0, hinted = 0;
  bool blind = false;
  std::string covers, hidden;
  for (int f = 0; f < 60 * 120 && races == 0; ++f) {
    w.Frame(1.0f / 60.0f);
    GameManager* gm = GameManager::Instance(w);
    if (!gm || !gm->onPlay || !gm->_playerScript || gm->_playerScript->finished || f % 15) continue;
    Camera* camera = w.FindComponent<Camera>();
    Rect racer;
    ASSERT_TRUE(camera && WorldLabel::ScreenBox(*camera, gm->_playerScript->gameObject(), racer));
    ++checked;
    hidden += HiddenBehind(w, *camera, gm->_playerScript->gameObject(), racer,
                           window.fadedOccluders(), occluders);
    // The first race's hint keeps clear of every racer's legs.
    std::vector<Rect> racers{racer};
    for (const Ref<GameObject>& bot : gm->bots)
      if (Rect box; bot && WorldLabel::ScreenBox(*camera, *bot, box)) racers.push_back(box);
    // The track 30 m on, where the next wall comes from, is in the picture and not behind the
    // HUD, once the camera has turned from the field to the track in the first metres.
    Vec2 ahead;
    Vec3 at = gm->_playerScript->transform().position();
    const bool turned = at.z > 5;
    if (!WorldLabel::Project(*camera, {at.x, 0, at.z + 30}, ahead) || ahead.y < 0 ||
        ahead.y > w.ui().canvas().y)
      blind = true;
    for (UiRect* r : w.ui().Elements()) {
      GameObject& o = r->gameObject();
      if (r->layer < 0) continue;
      Rect rect = r->CanvasRect();
      auto* image = o.GetComponent<UiImage>();
      auto* text = o.GetComponent<UiText>();
      bool drawn = (image && image->color.a > 0.05f) ||
                   (text && !text->text.empty() && text->color.a > 0.05f);
      bool fullScreen = rect.w * rect.h > 0.4f * w.ui().canvas().x * w.ui().canvas().y;
      if (!drawn || fullScreen || Teaching(o)) continue;
      // The perfect start's second-long flash is meant to be seen over the track.
      // The hint's upper place is over the track only while long legs fill the lower one.
      if (rect.Contains(ahead) && o.name() != "PerfectText" && turned && !Under(o, "FirstRaceHint"))
        blind = true;
      if (rect.Overlaps(racer) && covers.find(o.name()) == std::string::npos)
        covers += o.name() + " " + Describe(rect) + " covers the racer " + Describe(racer) + "; ";
      if (!Under(o, "FirstRaceHint")) continue;
      ++hinted;
      for (const Rect& box : racers)
        if (rect.Overlaps(box) && covers.find(o.name()) == std::string::npos)
          covers += o.name() + " " + Describe(rect) + " covers a racer " + Describe(box) + "; ";
    }
  }
  EXPECT_EQ(races, 1);
  EXPECT_GT(checked, 60);
  EXPECT_EQ(covers, "");
  EXPECT_GT(hinted, 0) << "the first race's hint was never on screen";
  // After every wall the beam passes between the camera and the racer.
  EXPECT_GT(occluders, 0);
  EXPECT_EQ(hidden, "") << "drawn solid between the camera and the player's racer";
  EXPECT_FALSE(blind) << "the track ahead out of the picture";
}

INSTANTIATE_TEST_SUITE_P(
    Windows, Framing,
    // A phone held upright, a desktop window, and one the size of Xvfb's default screen.
    ::testing::Values(Size{412, 915}, Size{1280, 720}, Size{1280, 1024}), [](const auto& info) {
      return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
    });

}  // namespace
}  // namespace stilts
