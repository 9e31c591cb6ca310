// What a playtest found wrong on the screens around a race, played in a real window the size of
// a 412x915 phone: EXIT only with a race, RACE AGAIN at once after a loss without a video, a
// finish bonus that reads as plain digits and says what it pays inside its own panel, and every
// button a fingertip wide.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/composition.h"
#include "content/game.h"
#include "content/scene/skin_screens.h"
#include "core/scene_refs.h"
#include "headless/race_driver.h"
#include "platform/input.h"
#include "platform/ui.h"
#include "progression/upgrades_menu.h"
#include "race/game_manager.h"
#include "race/player_script.h"
#include "render/window.h"
#include "skins/skin_manager.h"
#include "skins/skin_panel.h"

namespace stilts {
namespace {

bool Inside(const Rect& in, const Rect& out) {
  return in.x >= out.x - 0.5f && in.y >= out.y - 0.5f && in.x + in.w <= out.x + out.w + 0.5f &&
         in.y + in.h <= out.y + out.h + 0.5f;
}

bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

Rect RectOf(const GameObject& o) {
  return o.GetComponent<UiRect>()->CanvasRect();
}

// Presses and lifts the finger at given seconds of each race, counted from its preparation.
class TimedFinger : public InputSource {
 public:
  std::vector<FingerEvent> events;
  void Poll(World& w) override {
    GameManager* gm = GameManager::Instance(w);
    if (!gm || !gm->finishLine) return;
    if (gm->preparations != seen_) {
      seen_ = gm->preparations;
      readyAt_ = w.time().time;
      next_ = 0;
    }
    double t = w.time().time - readyAt_;
    for (; next_ < events.size() && events[next_].seconds <= t; ++next_)
      events[next_].down ? w.input().Press(RaceDriver::kWorldPoint)
                         : w.input().Release(RaceDriver::kWorldPoint);
  }

 private:
  int seen_ = -1;
  double readyAt_ = 0;
  size_t next_ = 0;
};

class PlaytestWindow : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  std::unique_ptr<World> w;
  std::unique_ptr<render::Window> window;
  TimedFinger finger;

  void SetUp() override {
    std::string why;
    if (!render::DisplayAvailable(&why)) GTEST_SKIP() << "no display: " << why;
    char pattern[] = "/tmp/stilts-playtest-XXXXXX";
    dir = mkdtemp(pattern);
  }
  void TearDown() override {
    if (w) w->SetInputSource(nullptr);
    window.reset();
    w.reset();
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }

  // A game in a phone-shaped window whose ad networks never have a video.
  void Start() {
    WriteAdsWithoutVideos();
    w = std::make_unique<World>(WorldConfig{9, false});
    GameConfig config;
    config.seed = 9;
    config.dataDir = (dir / "data").string();
    config.adsConfigPath = (dir / "ads.json").string();
    SetUpGame(*w, config);
    render::WindowOptions wo;
    wo.vsync = false;
    wo.width = 412;
    wo.height = 915;
    window = std::make_unique<render::Window>(wo);
    w->SetFrameRenderer(window.get());
    window->SetChainedInput(&finger);
    w->SetInputSource(window.get());
  }
  void WriteAdsWithoutVideos() {
    nlohmann::json ads = nlohmann::json::parse(std::ifstream(DefaultAssetDir() + "/ads.json"));
    for (const char* network : {"primary", "fallback"})
      for (auto& [kind, unit] : ads[network].items())
        if (unit.is_object() && unit.contains("fillRate")) unit["fillRate"] = 0;
    std::ofstream(dir / "ads.json") << ads.dump();
  }

  bool RunUntil(const std::function<bool()>& done, double seconds) {
    for (int f = 0; f < seconds * 60; ++f) {
      w->Frame(1.0f / 60.0f);
      if (done()) return true;
    }
    return false;
  }
  GameManager& gm() { return *GameManager::Instance(*w); }
  GameObject& Named(const char* name) {
    GameObject* o = w->FindByName(name);
    EXPECT_NE(o, nullptr) << name;
    return *o;
  }

  // Every shown button, at least 48 CSS px each way on the 412 px wide phone.
  std::string SmallButtons() {
    const float css = 412.0f / w->ui().canvas().x;
    std::string small;
    for (UiRect* r : w->ui().Elements()) {
      GameObject& o = r->gameObject();
      if (!o.activeInHierarchy() || !o.GetComponent<UiButton>() || !r->raycastTarget) continue;
      Rect rect = r->CanvasRect();
      if (rect.w >= w->ui().canvas().x * 0.9f) continue;  // touch blockers
      if (rect.w * css < 48 || rect.h * css < 48)
        small += o.name() + " " + std::to_string(int(rect.w * css)) + "x" +
                 std::to_string(int(rect.h * css)) + "; ";
    }
    return small;
  }
};

TEST_F(PlaytestWindow, ALostRaceEndsOnPlainScreensWithButtonsAFingerCanHit) {
  // Legs grown for a start and shrunk from 14 s on: the bots get home first.
  finger.events = {{1.0, true}, {14.0, false}};
  Start();
  ASSERT_TRUE(RunUntil([&] { return GameManager::Instance(*w) && gm().finishLine; }, 10));
  EXPECT_FALSE(IsShown(gm().exitRaceButton)) << "no race yet: nothing to exit";
  EXPECT_EQ(SmallButtons(), "") << "before the race";
  ASSERT_TRUE(RunUntil([&] { return gm().onPlay; }, 3));
  EXPECT_TRUE(IsShown(gm().exitRaceButton));
  EXPECT_EQ(SmallButtons(), "") << "in the race";

  // The finish bonus: the stairs' first step, 10X, as digits, with what it pays beside it.
  PlayerScript& player = *gm()._playerScript;
  ASSERT_TRUE(RunUntil([&] { return IsShown(player.coinReward); }, 90));
  EXPECT_FALSE(player.isWonLevel);
  EXPECT_FALSE(IsShown(gm().exitRaceButton)) << "the race is over";
  EXPECT_EQ(player.coinRewardCountText->text, "10X");
  EXPECT_EQ(player.coinRewardCoinsText->text, "+" + std::to_string(gm().lastReward) + " COINS");
  Rect popup = RectOf(*player.coinReward);
  std::vector<GameObject*> shown;
  for (const char* name : {"ContinueButton", "X2Button", "NoThanks"})
    if (Named(name).activeInHierarchy()) shown.push_back(&Named(name));
  ASSERT_FALSE(shown.empty());
  for (GameObject* b : shown) EXPECT_TRUE(Inside(RectOf(*b), popup)) << b->name();
  for (size_t i = 0; i < shown.size(); ++i)
    for (size_t j = i + 1; j < shown.size(); ++j)
      EXPECT_FALSE(Overlap(RectOf(*shown[i]), RectOf(*shown[j])))
          << shown[i]->name() << " and " << shown[j]->name();
  EXPECT_EQ(SmallButtons(), "") << "the finish bonus";

  // Without a video to skip the level, RACE AGAIN is there as soon as the menu is.
  GameObject& next =
      Named("ContinueButton").activeInHierarchy() ? Named("ContinueButton") : Named("NoThanks");
  TapElement(*w, next);
  ASSERT_TRUE(RunUntil([&] { return IsShown(gm().endLevelMenu); }, 5));
  w->Frame(1.0f / 60.0f);
  EXPECT_TRUE(IsShown(gm().fail));
  EXPECT_FALSE(IsShown(gm().success));
  EXPECT_FALSE(IsShown(gm().skipNextLevelButton));
  EXPECT_TRUE(IsShown(gm().raceAgainButton));
  EXPECT_EQ(SmallButtons(), "") << "the end of the race";

  // Racing again, then quitting with EXIT: the screen before the race has no EXIT to press.
  TapElement(*w, *gm().raceAgainButton);
  int before = gm().preparations;
  ASSERT_TRUE(RunUntil([&] { return gm().preparations > before && !gm().onPlay; }, 5));
  EXPECT_FALSE(IsShown(gm().exitRaceButton));
  ASSERT_TRUE(RunUntil([&] { return gm().onPlay; }, 3));
  ASSERT_TRUE(IsShown(gm().exitRaceButton));
  before = gm().preparations;
  TapElement(*w, *gm().exitRaceButton);
  ASSERT_TRUE(RunUntil([&] { return gm().preparations > before; }, 3));
  EXPECT_FALSE(gm().onPlay);
  EXPECT_FALSE(IsShown(gm().exitRaceButton)) << "EXIT goes with the race it quit";
}

TEST_F(PlaytestWindow, SkinScreensBeforeARaceLeaveItAsItWas) {
  Start();
  ASSERT_TRUE(RunUntil([&] { return GameManager::Instance(*w) && gm().finishLine; }, 10));
  w->Frame(1.0f / 60.0f);
  SkinManager& skins = SkinManager::Instance(*w);
  ASSERT_TRUE(skins._isWheelChangeEnabled) << "the shipped remote config turns the skins on";
  // The skins button stays clear of the racers' labels, before and after a visit to the panel.
  auto clearOfRacers = [&] {
    std::string covered;
    Rect button = RectOf(*skins.wheelButton);
    for (UiRect* r : w->ui().Elements())
      if (r->layer < 0 && r->gameObject().activeInHierarchy() && Overlap(r->CanvasRect(), button))
        covered += r->gameObject().name() + " ";
    return covered;
  };
  ASSERT_TRUE(IsShown(skins.wheelButton));
  EXPECT_EQ(clearOfRacers(), "");
  ASSERT_TRUE(OpenSkinScreen(*w, "skins"));
  w->Frame(1.0f / 60.0f);
  SkinPanelController* panel = w->FindComponent<SkinPanelController>();
  ASSERT_NE(panel, nullptr);
  panel->HideSkinPanel();
  w->Frame(1.0f / 60.0f);
  ASSERT_TRUE(IsShown(skins.wheelButton));
  EXPECT_EQ(clearOfRacers(), "");

  // The progression popup opened before any race: its way on leads back to the start screen,
  // not to an end-of-race menu with no result.
  ASSERT_TRUE(OpenSkinScreen(*w, "skin-popup"));
  SkinProgressionPopupController& popup = *skins.SkinProgressionPopupController;
  auto wayOn = [&]() -> GameObject* {
    for (const Ref<GameObject>& b : {popup.nextButton, popup.noThanksButton})
      if (IsShown(b)) return b.get();
    return nullptr;
  };
  ASSERT_TRUE(RunUntil([&] { return wayOn() != nullptr; }, 10));
  TapElement(*w, *wayOn());
  w->Frame(1.0f / 60.0f);
  EXPECT_FALSE(popup.gameObject().activeInHierarchy());
  EXPECT_FALSE(IsShown(gm().endLevelMenu));
  EXPECT_TRUE(gm().upgradesMenu && gm().upgradesMenu->gameObject().activeInHierarchy());

  // In the race EXIT has the skins button's place.
  finger.events = {{0.0, true}};
  ASSERT_TRUE(RunUntil([&] { return gm().onPlay; }, 3));
  EXPECT_FALSE(IsShown(skins.wheelButton));
  EXPECT_TRUE(IsShown(gm().exitRaceButton));
}

}  // namespace
}  // namespace stilts
