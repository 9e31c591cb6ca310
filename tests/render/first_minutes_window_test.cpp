// A newcomer's first races in a real window: the hint shows on a fresh data directory and not
// again, the labels over the racers never cover each other or the HUD, the HUD hangs from the
// top of a tall phone inside its safe area, and Escape pauses the race world.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/composition.h"
#include "content/first_race_hint.h"
#include "content/pause_menu.h"
#include "headless/autopilot.h"
#include "headless/race_driver.h"
#include "platform/input.h"
#include "platform/ui.h"
#include "race/game_manager.h"
#include "race/player_script.h"
#include "render/window.h"
#include "tests/support/window_fixture.h"

namespace stilts {
namespace {

bool Shown(const UiText& t) {
  return !t.text.empty() && t.color.a > 0.02f;
}

class FirstMinutes : public WindowFixture<> {
 protected:
  // Every pair of shown texts, and every world label against every HUD panel or button: the
  // rectangles of the UI model as the window lays them out this frame.
  static std::string OverlapIn(World& w) {
    std::vector<UiRect*> elements;
    w.ui().Elements(elements);
    std::vector<std::pair<Rect, std::string>> texts, labels, panels;
    for (UiRect* r : elements) {
      GameObject& o = r->gameObject();
      Rect rect = r->CanvasRect();
      if (rect.w < 0.5f || rect.h < 0.5f) continue;
      auto* text = o.GetComponent<UiText>();
      if (text && Shown(*text)) (r->layer < 0 ? labels : texts).push_back({rect, o.name()});
      auto* image = o.GetComponent<UiImage>();
      bool fullScreen = rect.w * rect.h > 0.4f * w.ui().canvas().x * w.ui().canvas().y;
      if (r->layer >= 0 && image && image->color.a > 0.05f && !fullScreen)
        panels.push_back({rect, o.name()});
    }
    for (size_t i = 0; i < labels.size(); ++i) {
      for (size_t j = i + 1; j < labels.size(); ++j)
        if (labels[i].first.Overlaps(labels[j].first))
          return labels[i].second + " covers " + labels[j].second;
      for (const auto& t : texts)
        if (labels[i].first.Overlaps(t.first)) return labels[i].second + " covers " + t.second;
      for (const auto& p : panels)
        if (labels[i].first.Overlaps(p.first)) return labels[i].second + " covers " + p.second;
    }
    for (size_t i = 0; i < texts.size(); ++i)
      for (size_t j = i + 1; j < texts.size(); ++j)
        if (texts[i].first.Overlaps(texts[j].first))
          return texts[i].second + " covers " + texts[j].second;
    return {};
  }
};

TEST_F(FirstMinutes, HintOnTheFirstRaceOnlyAndLabelsNeverOverlap) {
  World w{WorldConfig{4, false}};
  GameConfig config;
  config.seed = 4;
  config.dataDir = (dir / "data").string();
  SetUpGame(w, config);
  render::WindowOptions wo;
  wo.vsync = false;
  render::Window window(wo);
  w.SetFrameRenderer(&window);
  Autopilot pilot;
  std::vector<RaceResult> races;
  RaceDriver driver(pilot, [&](const RaceResult& r) { races.push_back(r); });
  window.SetChainedInput(&driver);
  w.SetInputSource(&window);

  bool hintInRace[2] = {false, false};
  int racingFrames[2] = {0, 0};
  std::string firstOverlap;
  // The whole first race, and the first seconds of the second (where the hint would be).
  for (int f = 0; f < 60 * 150 && racingFrames[1] < 300; ++f) {
    w.Frame(1.0f / 60.0f);
    GameManager* gm = GameManager::Instance(w);
    auto* hint = w.FindComponent<FirstRaceHint>();
    if (!gm || !gm->onPlay || !gm->_playerScript || gm->_playerScript->finished) continue;
    size_t race = std::min<size_t>(races.size(), 1);
    ++racingFrames[race];
    if (hint && hint->isShown()) hintInRace[race] = true;
    if (firstOverlap.empty() && f % 10 == 0) firstOverlap = OverlapIn(w);
  }
  ASSERT_EQ(races.size(), 1u);
  EXPECT_GT(racingFrames[0], 600);
  EXPECT_EQ(racingFrames[1], 300);
  EXPECT_TRUE(hintInRace[0]) << "a fresh data directory shows the hint in the first race";
  EXPECT_FALSE(hintInRace[1]) << "learnt in the first race, it does not come back";
  EXPECT_EQ(firstOverlap, "");
}

TEST_F(FirstMinutes, TallPhoneHudHangsFromTheTopAndEscapePauses) {
  World w{WorldConfig{5, false}};
  GameConfig config;
  config.seed = 5;
  config.dataDir = (dir / "tall").string();
  SetUpGame(w, config);
  render::WindowOptions wo;
  wo.vsync = false;
  wo.width = 540;
  wo.height = 1170;
  render::Window window(wo);
  w.SetFrameRenderer(&window);
  Autopilot pilot;
  RaceDriver driver(pilot, [](const RaceResult&) {});
  window.SetChainedInput(&driver);
  w.SetInputSource(&window);
  for (int f = 0; f < 60 * 20; ++f) {
    w.Frame(1.0f / 60.0f);
    GameManager* gm = GameManager::Instance(w);
    if (gm && gm->onPlay && gm->_playerScript->transform().position().z > 15) break;
  }
  GameManager* gm = GameManager::Instance(w);
  ASSERT_TRUE(gm && gm->onPlay);

  const Ui& ui = w.ui();
  EXPECT_FLOAT_EQ(ui.canvas().y, 1170.0f);
  EXPECT_GT(ui.safeTop, 0);
  Rect level = gm->levelNumberText->gameObject().GetComponent<UiRect>()->CanvasRect();
  float top = ui.canvas().y - ui.safeTop;
  EXPECT_LE(level.y + level.h, top) << "inside the safe area";
  EXPECT_GT(level.y + level.h, top - 40) << "pinned to the top, not floating below it";
  EXPECT_EQ(OverlapIn(w), "");

  // The back key pauses: the racer stands still and game time with it, until Resume.
  auto* menu = w.FindComponent<PauseMenu>();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(w.input().RaiseAppEvent(TouchInput::AppEvent::Back));
  ASSERT_TRUE(w.paused());
  EXPECT_TRUE(menu->isOpen());
  double time = w.time().time;
  float z = gm->_playerScript->transform().position().z;
  for (int f = 0; f < 30; ++f) w.Frame(1.0f / 60.0f);
  EXPECT_EQ(w.time().time, time);
  EXPECT_EQ(gm->_playerScript->transform().position().z, z);
  EXPECT_TRUE(w.input().RaiseAppEvent(TouchInput::AppEvent::Back));
  EXPECT_FALSE(w.paused());
  for (int f = 0; f < 30; ++f) w.Frame(1.0f / 60.0f);
  EXPECT_GT(gm->_playerScript->transform().position().z, z);
}

}  // namespace
}  // namespace stilts
