// The chase camera in real windows of a phone's and a desktop's shape: the player's racer stays
// clear of the HUD all race long, with the track ahead of it in view.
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

// The first race's lessons are read over the race, and the wall prompt points at the racer.
bool Teaching(GameObject& o) {
  for (Transform* t = &o.transform(); t; t = t->parent())
    if (t->gameObject().name() == "FirstRaceHint" || t->gameObject().name() == "LetGoPrompt")
      return true;
  return false;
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

TEST_P(Framing, PlayersRacerStaysClearOfTheHudAllRace) {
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

  int checked = 0;
  bool blind = false;
  std::string covers;
  for (int f = 0; f < 60 * 120 && races == 0; ++f) {
    w.Frame(1.0f / 60.0f);
    GameManager* gm = GameManager::Instance(w);
    if (!gm || !gm->onPlay || !gm->_playerScript || gm->_playerScript->finished || f % 15) continue;
    Camera* camera = w.FindComponent<Camera>();
    Rect racer;
    ASSERT_TRUE(camera && WorldLabel::ScreenBox(*camera, gm->_playerScript->gameObject(), racer));
    ++checked;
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
      bool drawn = (image && image->color.a > 0.05f) || (text && !text->text.empty());
      bool fullScreen = rect.w * rect.h > 0.4f * w.ui().canvas().x * w.ui().canvas().y;
      if (!drawn || fullScreen || Teaching(o)) continue;
      // The perfect start's second-long flash is meant to be seen over the track.
      if (rect.Contains(ahead) && o.name() != "PerfectText" && turned) blind = true;
      if (rect.Overlaps(racer) && covers.find(o.name()) == std::string::npos)
        covers += o.name() + " " + Describe(rect) + " covers the racer " + Describe(racer) + "; ";
    }
  }
  EXPECT_EQ(races, 1);
  EXPECT_GT(checked, 60);
  EXPECT_EQ(covers, "");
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
