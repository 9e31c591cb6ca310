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

#include "ads/advertisement_helper.h"
#include "ads/video_offers.h"
#include "app/composition.h"
#include "content/game.h"
#include "content/level.h"
#include "content/scene/skin_screens.h"
#include "content/wall_coach.h"
#include "core/saved_progress.h"
#include "core/scene_refs.h"
#include "data/data_node.h"
#include "data/level_data.h"
#include "headless/race_driver.h"
#include "platform/input.h"
#include "platform/ui.h"
#include "progression/upgrades_menu.h"
#include "race/game_manager.h"
#include "race/player_script.h"
#include "render/synthetic_events.h"
#include "render/window.h"
#include "skins/skin_manager.h"
#include "skins/skin_panel.h"
#include "tests/support/window_fixture.h"

namespace stilts {
namespace {

bool Inside(const Rect& in, const Rect& out) {
  return in.x >= out.x - 0.5f && in.y >= out.y - 0.5f && in.x + in.w <= out.x + out.w + 0.5f &&
         in.y + in.h <= out.y + out.h + 0.5f;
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

class PlaytestWindow : public WindowFixture<> {
 protected:
  std::unique_ptr<World> w;
  std::unique_ptr<render::Window> window;
  TimedFinger finger;

  void TearDown() override {
    if (w) w->SetInputSource(nullptr);
    window.reset();
    w.reset();
    WindowFixture::TearDown();
  }

  // A game in a window (phone-shaped unless told) whose ad networks never have a video.
  void Start(int width = 412, int height = 915, bool videos = false) {
    WriteAds(videos);
    w = std::make_unique<World>(WorldConfig{9, false});
    GameConfig config;
    config.seed = 9;
    config.dataDir = (dir / "data").string();
    config.adsConfigPath = (dir / "ads.json").string();
    SetUpGame(*w, config);
    render::WindowOptions wo;
    wo.vsync = false;
    wo.width = width;
    wo.height = height;
    window = std::make_unique<render::Window>(wo);
    w->SetFrameRenderer(window.get());
    window->SetChainedInput(&finger);
    w->SetInputSource(window.get());
  }
  // Networks that never have a video, or always one of two seconds that plays.
  void WriteAds(bool videos) {
    nlohmann::json ads = nlohmann::json::parse(std::ifstream(DefaultAssetDir() + "/ads.json"));
    for (const char* network : {"primary", "fallback"})
      for (auto& [kind, unit] : ads[network].items())
        if (unit.is_object() && unit.contains("fillRate")) {
          unit["fillRate"] = videos ? 1 : 0;
          unit["playFailRate"] = 0;
          unit["videoSeconds"] = 2;
        }
    std::ofstream(dir / "ads.json") << ads.dump();
  }

  bool RunUntil(const std::function<bool()>& done, double seconds) {
    for (int f = 0; f < seconds * 60; ++f) {
      w->Frame(1.0f / 60.0f);
      if (done()) return true;
    }
    return false;
  }
  /// A finger's tap on a button, once it has been on screen long enough to take one.
  void Tap(GameObject& button) {
    const auto* b = button.GetComponent<UiButton>();
    if (b && b->fresh()) RunUntil([&] { return !b->fresh(); }, 1);
    TapElement(*w, button);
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

// The screen's pieces (each child of the HUD, each element on the bare canvas) that show
// something, as the boxes they are laid out in; pieces stacked on one spot on purpose (a key over
// its empty slot, a free upgrade under its buy button) share one box.
std::string OverlappingPieces(World& w) {
  std::vector<std::pair<Rect, std::string>> pieces;
  const Vec2 canvas = w.ui().canvas();
  for (UiRect* r : w.ui().Elements()) {
    GameObject& o = r->gameObject();
    Rect rect = r->CanvasRect();
    auto* image = o.GetComponent<UiImage>();
    auto* text = o.GetComponent<UiText>();
    bool drawn = (image && image->color.a > 0.05f) || (text && !text->text.empty());
    if (r->layer < 0 || !drawn || rect.w < 0.5f || rect.h < 0.5f ||
        rect.w * rect.h > 0.4f * canvas.x * canvas.y)
      continue;
    Transform* piece = &o.transform();
    for (Transform* p = piece->parent(); p && p->parent() && p->gameObject().name() != "Hud";
         p = p->parent())
      piece = p;
    if (piece->parent() && piece->parent()->parent()) continue;  // under a full-screen menu
    Rect box = piece->gameObject().GetComponent<UiRect>()->CanvasRect();
    bool known = false;
    for (const auto& [b, name] : pieces) known |= name == piece->gameObject().name();
    if (!known) pieces.push_back({box, piece->gameObject().name()});
  }
  std::string found;
  for (size_t i = 0; i < pieces.size(); ++i)
    for (size_t j = i + 1; j < pieces.size(); ++j) {
      const Rect &a = pieces[i].first, &b = pieces[j].first;
      bool stacked = a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
      if (!stacked && a.Overlaps(b)) found += pieces[i].second + " and " + pieces[j].second + "; ";
    }
  return found;
}

TEST_F(PlaytestWindow, StartScreenPiecesLieSideBySideOnAPhoneAndInAWindow) {
  for (auto [width, height] : {std::pair{412, 915}, std::pair{1280, 720}}) {
    Start(width, height);
    ASSERT_TRUE(RunUntil([&] { return GameManager::Instance(*w) && gm().finishLine; }, 10));
    w->Frame(1.0f / 60.0f);
    ASSERT_TRUE(gm().upgradesMenu->gameObject().activeInHierarchy());
    ASSERT_TRUE(IsShown(gm().pointer));
    EXPECT_EQ(OverlappingPieces(*w), "") << width << "x" << height;
    w->SetInputSource(nullptr);
    window.reset();
    w.reset();
  }
}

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
      EXPECT_FALSE(RectOf(*shown[i]).Overlaps(RectOf(*shown[j])))
          << shown[i]->name() << " and " << shown[j]->name();
  EXPECT_EQ(SmallButtons(), "") << "the finish bonus";

  // Without a video to skip the level, RACE AGAIN is there as soon as the menu is.
  GameObject& next =
      Named("ContinueButton").activeInHierarchy() ? Named("ContinueButton") : Named("NoThanks");
  Tap(next);
  ASSERT_TRUE(RunUntil([&] { return IsShown(gm().endLevelMenu); }, 5));
  w->Frame(1.0f / 60.0f);
  EXPECT_TRUE(IsShown(gm().fail));
  EXPECT_FALSE(IsShown(gm().success));
  EXPECT_FALSE(IsShown(gm().skipNextLevelButton));
  EXPECT_TRUE(IsShown(gm().raceAgainButton));
  EXPECT_EQ(SmallButtons(), "") << "the end of the race";

  // Racing again, then quitting with EXIT: the screen before the race has no EXIT to press.
  Tap(*gm().raceAgainButton);
  int before = gm().preparations;
  ASSERT_TRUE(RunUntil([&] { return gm().preparations > before && !gm().onPlay; }, 5));
  EXPECT_FALSE(IsShown(gm().exitRaceButton));
  ASSERT_TRUE(RunUntil([&] { return gm().onPlay; }, 3));
  ASSERT_TRUE(IsShown(gm().exitRaceButton));
  before = gm().preparations;
  Tap(*gm().exitRaceButton);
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
      if (r->layer < 0 && r->gameObject().activeInHierarchy() && r->CanvasRect().Overlaps(button))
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
  // The shop under the popup's dim answers no tap.
  const UpgradesMenu& shop = *gm().upgradesMenu;
  int shopButtons = 0;
  for (const Ref<GameObject>& b :
       {shop.speedUpgradeButton, shop.freeSpeedUpgradeButton, shop.scalingSpeedUpgradeButton,
        shop.freeScalingSpeedUpgradeButton}) {
    if (!b || !b->activeInHierarchy()) continue;
    ++shopButtons;
    Rect r = RectOf(*b);
    EXPECT_NE(w->ui().ButtonAt({r.x + r.w / 2, r.y + r.h / 2}), b->GetComponent<UiButton>())
        << b->name();
  }
  EXPECT_GT(shopButtons, 0);
  Tap(*wayOn());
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

TEST_F(PlaytestWindow, ALockedSkinSaysHowItIsWonAndAVideoClosedEarlySaysItPaidNothing) {
  Start(412, 915, true);
  ASSERT_TRUE(RunUntil([&] { return GameManager::Instance(*w) && gm().finishLine; }, 10));
  ASSERT_TRUE(RunUntil([&] { return w->time().time > 1.5; }, 3));
  ASSERT_TRUE(OpenSkinScreen(*w, "skins"));
  w->Frame(1.0f / 60.0f);
  SkinPanelController& panel = *w->FindComponent<SkinPanelController>();
  SkinButtonController* locked = nullptr;
  for (const Ref<SkinButtonController>& b : panel._allButtons)
    if (b && b->gameObject().activeInHierarchy() && b->_skin && !b->_skin->IsClaimed(*w))
      locked = b.get();
  ASSERT_NE(locked, nullptr);
  EXPECT_EQ(SmallButtons(), "") << "the skin panel";
  const int worn = Prefs(*w).GetInt(keys::SelectedSkin, 0);
  Tap(locked->gameObject());
  w->Frame(1.0f / 60.0f);
  ASSERT_TRUE(IsShown(panel.lockedNote));
  EXPECT_EQ(panel.lockedNoteText->text,
            "LOCKED: WIN 6 MORE RACES TO UNLOCK A NEW SKIN, THEN WATCH A VIDEO TO CLAIM IT");
  EXPECT_FALSE(RectOf(*panel.lockedNote).Overlaps(RectOf(*panel._buttonsContainer)));
  EXPECT_EQ(Prefs(*w).GetInt(keys::SelectedSkin, 0), worn) << "a locked skin is not worn";
  RunUntil([] { return false; }, SkinPanelController::kNoteSeconds + 0.2);
  EXPECT_FALSE(IsShown(panel.lockedNote)) << "the note goes by itself";
  // Four wins on, the note counts what is left.
  Prefs(*w).SetInt(keys::SkinProgression, 5);
  Tap(locked->gameObject());
  EXPECT_EQ(panel.lockedNoteText->text,
            "LOCKED: WIN 1 MORE RACE TO UNLOCK A NEW SKIN, THEN WATCH A VIDEO TO CLAIM IT");
  panel.HideSkinPanel();

  // +300 VIDEO closed with its X: nothing paid, and the player is told so.
  GameObject& offer = Named("CoinRewardButton");
  GameObject& toast = Named("NoVideoToast");
  ASSERT_TRUE(RunUntil([&] { return offer.activeInHierarchy(); }, 10));
  const int coins = gm().coinCount;
  Tap(offer);
  ASSERT_TRUE(RunUntil(
      [&] { return w->FindByName("AdVideoClose") && Named("AdVideoClose").activeInHierarchy(); },
      3));
  EXPECT_EQ(SmallButtons(), "") << "the video";
  Tap(Named("AdVideoClose"));
  ASSERT_TRUE(RunUntil([&] { return toast.activeInHierarchy(); }, 1));
  EXPECT_EQ(Named("NoVideoText").GetComponent<UiText>()->text, VideoOffers::kClosedEarlyText);
  EXPECT_EQ(gm().coinCount, coins);
  // Watched to its end, it pays and says nothing of the kind.
  ASSERT_TRUE(
      RunUntil([&] { return !toast.activeInHierarchy() && offer.activeInHierarchy(); }, 10));
  Tap(offer);
  ASSERT_TRUE(RunUntil([&] { return gm().coinCount > coins; }, 5));
  EXPECT_EQ(gm().coinCount, coins + 300);
  RunUntil([] { return false; }, 0.5);
  EXPECT_FALSE(toast.activeInHierarchy());
}

TEST_F(PlaytestWindow, ASkippedLevelShowsTheLevelThatLoadsAndTheNameFieldKeepsTheSavedName) {
  Start(412, 915, true);
  ASSERT_TRUE(RunUntil([&] { return GameManager::Instance(*w) && gm().finishLine; }, 10));
  ASSERT_TRUE(RunUntil([&] { return AdvertisementHelper::Instance(*w).IsRewardedAdLoaded(); }, 10));
  // An install that has never won skips the first level with a video: the second one loads, and
  // the HUD says so.
  int before = gm().preparations;
  gm().LevelPassReward();
  ASSERT_TRUE(RunUntil([&] { return gm().preparations > before; }, 6));
  w->Frame(1.0f / 60.0f);
  EXPECT_EQ(gm().loadedLevelIndex, 1);
  EXPECT_EQ(gm().levelNumberText->text, "LEVEL 2");

  // The name typed through the window is saved; an entry emptied and left shows it again.
  UiInputField& field = *gm()._playerScript->playerNameField;
  auto edit = [&](const std::string& typed) {
    Tap(field.gameObject());
    w->Frame(1.0f / 60.0f);
    ASSERT_EQ(w->ui().currentSelected().get(), &field.gameObject());
    for (int i = 0; i < 20; ++i) render::synthetic::Press(render::synthetic::Key::Backspace);
    if (!typed.empty()) render::synthetic::Text(typed);
    render::synthetic::Press(render::synthetic::Key::Return);
    w->Frame(1.0f / 60.0f);
  };
  edit("Ada");
  EXPECT_EQ(Prefs(*w).GetString(keys::PlayerName, ""), "Ada");
  edit("");
  EXPECT_EQ(Prefs(*w).GetString(keys::PlayerName, ""), "Ada");
  EXPECT_EQ(field.text, "Ada");
  EXPECT_EQ(field.placeholder, "Ada");
}

// A person who has read the hint and waits to be told: the finger stays down, and lifts 0.3 s
// (of frames, whatever the game's clock does) after "LET GO!" shows, going down again half a
// second after the prompt has gone.
class PromptFollower : public InputSource {
 public:
  WallCoach* coach = nullptr;
  int lifts = 0;
  void Poll(World& w) override {
    GameManager* gm = GameManager::Instance(w);
    if (!gm || !gm->finishLine || !coach) return;
    TouchInput& in = w.input();
    ++frame_;
    if (!gm->onPlay) {  // the start: a tap a second after the race is ready, held on
      if (!in.IsPrimaryHeld() && ++waiting_ > 60) in.Press(RaceDriver::kWorldPoint);
      return;
    }
    waiting_ = 0;
    if (coach->promptShown() && promptAt_ < 0) promptAt_ = frame_;
    if (promptAt_ >= 0 && frame_ - promptAt_ >= 18 && in.IsPrimaryHeld()) {
      in.Release(RaceDriver::kWorldPoint);
      ++lifts;
      promptAt_ = -1;
      liftedAt_ = frame_;
    }
    if (!in.IsPrimaryHeld() && liftedAt_ >= 0 && !coach->promptShown() &&
        frame_ - liftedAt_ >= 30) {
      in.Press(RaceDriver::kWorldPoint);
      liftedAt_ = -1;
    }
  }

 private:
  long frame_ = 0, promptAt_ = -1, liftedAt_ = -1;
  int waiting_ = 0;
};

TEST_F(PlaytestWindow, ANewcomerToldToLetGoWinsTheFirstRace) {
  Start();
  PromptFollower person;
  window->SetChainedInput(&person);
  ASSERT_TRUE(RunUntil([&] { return GameManager::Instance(*w) && gm().finishLine; }, 10));
  w->Frame(1.0f / 60.0f);
  person.coach = w->FindComponent<WallCoach>();
  ASSERT_NE(person.coach, nullptr);
  EXPECT_TRUE(person.coach->gaugeNote->activeInHierarchy()) << "the gauge is explained once";

  PlayerScript& player = *gm()._playerScript;
  bool slowedWithPrompt = false, slowedWithoutPrompt = false, noteInRace = false;
  ASSERT_TRUE(RunUntil(
      [&] {
        if (gm().onPlay && person.coach->gaugeNote->activeSelf()) noteInRace = true;
        if (w->timeScale() < 1)
          (person.coach->promptShown() ? slowedWithPrompt : slowedWithoutPrompt) = true;
        return player.finished;
      },
      120));
  EXPECT_TRUE(slowedWithPrompt) << "time slows while LET GO! shows at the first wall";
  EXPECT_FALSE(slowedWithoutPrompt);
  EXPECT_FALSE(noteInRace) << "the note goes with the start";
  EXPECT_GE(person.lifts, 2)
      << "each wall of the first race is a lesson while the finger stays down";
  EXPECT_LE(player.place, 2) << "a newcomer who lets go when told wins, or comes second";
  EXPECT_EQ(w->timeScale(), 1.0f);

  // The next race: no lesson, no note.
  for (int i = 0; i < 600 && !IsShown(gm().endLevelMenu); ++i) {
    for (const char* name : {"ContinueButton", "NoThanks", "SkinNoThanks", "SkinNextButton"})
      if (GameObject* b = w->FindByName(name); b && b->activeInHierarchy()) Tap(*b);
    w->Frame(1.0f / 60.0f);
  }
  ASSERT_TRUE(IsShown(gm().endLevelMenu));
  GameObject* again = IsShown(gm().nextLevelButton)   ? gm().nextLevelButton.get()
                      : IsShown(gm().chestMenuButton) ? nullptr
                                                      : gm().raceAgainButton.get();
  ASSERT_NE(again, nullptr);
  Tap(*again);
  ASSERT_TRUE(RunUntil([&] { return !player.finished && gm().onPlay; }, 10));
  EXPECT_FALSE(person.coach->gaugeNote->activeInHierarchy());
  bool slowedAgain = false;
  RunUntil(
      [&] {
        slowedAgain |= w->timeScale() < 1;
        return gm()._playerScript->transform().position().z > 120;
      },
      30);
  EXPECT_FALSE(slowedAgain) << "the first race's lesson is not repeated";
}

TEST_F(PlaytestWindow, HeldAgainstAWallThePromptComesBackWithABump) {
  finger.events = {{1.0, true}};
  Start();
  ASSERT_TRUE(RunUntil([&] { return GameManager::Instance(*w) && gm().finishLine; }, 10));
  // A level of low walls, in a race after the first: only the bump speaks up. The shipped
  // levels are tuned for newcomers and may keep no wall low enough to hold a racer.
  const std::string file = std::string(STILTS_SOURCE_DIR) + "/tests/render/low-walls.json";
  gm().levels[3] = MakeLevelTemplate(
      std::make_shared<const LevelData>(ParseLevelData(DataNode::LoadFile(file), file)));
  Prefs(*w).SetInt(keys::FirstWallTaught, 1);
  gm().LoadLevelOverride = 3;
  gm().Restart();
  int before = gm().preparations;
  ASSERT_TRUE(RunUntil([&] { return gm().preparations > before; }, 3));
  WallCoach* coach = w->FindComponent<WallCoach>();
  ASSERT_NE(coach, nullptr);
  bool prompted = false;
  int held = 0;
  coach->onHeldAtWall.Add([&] { ++held; });
  ASSERT_TRUE(RunUntil(
      [&] {
        prompted |= coach->promptShown();
        return coach->bumps() > 0;
      },
      40))
      << "a finger held against a wall forever";
  w->Frame(1.0f / 60.0f);
  EXPECT_TRUE(coach->promptShown());
  EXPECT_EQ(held, coach->bumps()) << "the view's effects hear of every bump";
  const Camera* camera = w->FindComponent<Camera>();
  ASSERT_NE(camera, nullptr);
  EXPECT_FALSE(camera->viewShake == Vec3{}) << "a bump shakes the view";
  EXPECT_EQ(w->timeScale(), 1.0f);
}

}  // namespace
}  // namespace stilts
