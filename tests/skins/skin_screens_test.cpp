// The skin screens of the real game scene: the panel and its preview, the progression popup, and
// races that go through the popup with skin rewards on.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "app/composition.h"
#include "content/game.h"
#include "content/scene/skin_screens.h"
#include "core/saved_progress.h"
#include "headless/autopilot.h"
#include "headless/race_driver.h"
#include "platform/ui.h"
#include "progression/upgrades_menu.h"
#include "race/game_manager.h"
#include "race/player_script.h"
#include "skins/skin_box_animation.h"
#include "skins/skin_controller.h"
#include "skins/skin_manager.h"
#include "skins/skin_panel.h"
#include "skins/skin_progression_popup_controller.h"

namespace stilts {
namespace {

namespace fs = std::filesystem;
// Simulated time per frame at 60 frames a second, so the 600-frame limit in Boot stands for ten
// seconds of game time.
constexpr float kFrame = 1.0f / 60.0f;

// Each test calls Boot first. Until then the world is empty, and the helpers below dereference
// objects that only a booted game scene holds.
class SkinScreens : public ::testing::Test {
 protected:
  // The directory name stays empty when Boot never ran, and then nothing is removed. The
  // error_code overload keeps a failed removal from throwing out of a destructor.
  ~SkinScreens() override {
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }

  // Writes the remote settings, sets the game up on them, then seeds the saved values before the
  // first frame runs, so whatever the scene reads while it starts already sees them. The ASSERT
  // needs a void function, and its failure leaves only Boot, not the test that called it.
  void Boot(bool wheelReward, const std::function<void(SettingsStore&)>& seed = {}) {
    // mkdtemp writes the final name over the X's, so the pattern has to be a writable array and
    // not a string literal.
    char pattern[] = "/tmp/stilts-skins-XXXXXX";
    dir = mkdtemp(pattern);
    // The stream is a temporary: it closes at the end of this statement, so the file is complete
    // before SetUpGame gets its path.
    std::ofstream(dir + "/remote.json")
        << R"({"wheelreward_enabled": )" << (wheelReward ? "true" : "false") << "}";
    GameConfig config;
    config.seed = 7;
    config.sdk.remoteConfigPath = dir + "/remote.json";
    SetUpGame(w, config);
    if (seed) seed(Prefs(w));
    // Frames run only until the game manager exists. The limit turns a scene that never starts
    // into a failed assertion instead of an endless loop.
    for (int i = 0; i < 600 && !GameManager::Instance(w); ++i) w.Frame(kFrame);
    ASSERT_NE(GameManager::Instance(w), nullptr);
    w.Advance(0.5);
  }

  SkinManager& skins() { return SkinManager::Instance(w); }
  SkinProgressionPopupController& popup() { return *skins().SkinProgressionPopupController; }
  /// Opens the panel through the start screen's skins button.
  SkinPanelController& OpenPanel() {
    Click(*skins().wheelButton);
    SkinPanelController* p = w.FindComponent<SkinPanelController>();
    // The function returns a reference, so a missing panel has to end the test here rather than be
    // dereferenced.
    if (!p) throw std::logic_error("the skins button did not open the skin panel");
    return *p;
  }
  PlayerScript& player() { return *GameManager::Instance(w)->player->GetComponent<PlayerScript>(); }
  // An empty reference counts as not shown, and so does an object that is itself active under an
  // inactive parent.
  static bool Shown(const Ref<GameObject>& o) { return o && o->activeInHierarchy(); }
  // Tests compare the first centre material with the one in a skin's data to tell which skin the
  // player wears.
  Color PlayerBody() { return player().skinController->centerRenderer->materials.front().color; }
  // Taps the middle of the button through the world's input, so the tap takes the same way as a
  // finger and can be stopped by the screens. Press and release come before one frame, which
  // handles both. The position is read before the wait, so the button has to stay in place
  // meanwhile.
  void Click(GameObject& button) {
    Rect r = button.GetComponent<UiRect>()->CanvasRect();
    Vec2 c{r.x + r.w / 2, r.y + r.h / 2};
    // A finger's tap: once the button has been on screen a moment.
    while (button.GetComponent<UiButton>() && button.GetComponent<UiButton>()->fresh())
      w.Frame(kFrame);
    w.input().Press(c);
    w.input().Release(c);
    w.Frame(kFrame);
  }

  World w{WorldConfig{7, false}};
  std::string dir;
};

TEST_F(SkinScreens, PanelPacksClaimedSkinsFirstAndLockedOnesFromTheEnd) {
  // Skins 3 and 7 are claimed. Skin 5 holds a value other than 1, which tells a test for exactly 1
  // from a test for non-zero.
  Boot(true, [](SettingsStore& s) {
    s.SetInt("Skin_3", 1);
    s.SetInt("Skin_7", 1);
    s.SetInt("Skin_5", 2);  // not exactly 1: locked
  });
  ASSERT_TRUE(Shown(skins().wheelButton));
  SkinPanelController& p = OpenPanel();
  ASSERT_TRUE(p.gameObject().activeInHierarchy());
  EXPECT_TRUE(skins()._IsPopUpActive);
  EXPECT_FALSE(p.mainCanvas->activeSelf());
  EXPECT_TRUE(p.previewPlayer->gameObject().activeInHierarchy());

  // Reads the buttons anew at each call, so the same lambda serves before and after the panel is
  // reopened.
  auto ids = [&] {
    std::vector<std::pair<int, bool>> out;  // skin id, lock shown
    for (const auto& b : p._allButtons)
      out.emplace_back(b->_skin->GetItemProperty().Id(), b->_lockPanel->activeSelf());
    return out;
  };
  // Claimed ids fill the slots from the front in rising order: 0, 3, 7. Locked ids fill them from
  // the back, also in rising order: 1 takes slot 9, 2 slot 8, 4 slot 7, and so on until 9 lands in
  // slot 3.
  const std::vector<std::pair<int, bool>> expected = {{0, false}, {3, false}, {7, false}, {9, true},
                                                      {8, true},  {6, true},  {5, true},  {4, true},
                                                      {2, true},  {1, true}};
  EXPECT_EQ(ids(), expected);
  EXPECT_TRUE(p._allButtons[0]->_selectedMark->activeSelf());  // the default skin is worn
  EXPECT_FALSE(p._allButtons[1]->_selectedMark->activeSelf());

  // A claim moves the skin into the claimed run at the next opening.
  p.HideSkinPanel();
  EXPECT_FALSE(skins()._IsPopUpActive);
  EXPECT_TRUE(p.mainCanvas->activeSelf());
  skins().GetSkinWithID(1)->Claim(w);
  p.ShowSkinPanel();
  // With skin 1 claimed the front run is 0, 1, 3, 7, so it sits in slot 1, and skin 2 is now the
  // lowest locked id and takes the last slot.
  EXPECT_EQ(ids()[1], std::make_pair(1, false));
  EXPECT_EQ(ids()[9], std::make_pair(2, true));
}

TEST_F(SkinScreens, ClaimedButtonDressesPlayerAndPreviewAtOnceLockedButtonDoesNothing) {
  Boot(true, [](SettingsStore& s) { s.SetInt("Skin_4", 1); });
  SkinPanelController& p = OpenPanel();
  auto& preview = *p.previewPlayer;
  // Lets the preview grow to full size first. Otherwise a small size after the later tap would not
  // show that the growth began again.
  w.Advance(2.0);
  EXPECT_FLOAT_EQ(preview.meshSize, preview.maxSizeMesh);
  const Color before = PlayerBody();

  GameObject& locked = p._allButtons.back()->gameObject();  // skin 1, locked
  Click(locked);
  // The fallback of -1 tells a stored 0 from a missing key: the default skin has to be saved as
  // selected, not merely assumed.
  EXPECT_EQ(Prefs(w).GetInt("Selected_Skin", -1), 0);
  EXPECT_EQ(PlayerBody(), before);

  // Skin 4 is the only one claimed beside the default, so it comes right after it in slot 1.
  GameObject& candy = p._allButtons[1]->gameObject();  // skin 4, claimed
  ASSERT_EQ(p._allButtons[1]->_skin->GetItemProperty().Id(), 4);
  Click(candy);
  const Color want = skins().GetSkinWithID(4)->GetSkinData().CenterMaterials()->front().color;
  EXPECT_EQ(Prefs(w).GetInt("Selected_Skin", -1), 4);
  EXPECT_EQ(PlayerBody(), want);
  EXPECT_EQ(preview.skinController->centerRenderer->materials.front().color, want);
  // Click runs only a frame or so after the tap, too short for the restarted growth to pass half
  // size.
  EXPECT_LT(preview.meshSize, preview.maxSizeMesh * 0.5f);  // growth restarted
  EXPECT_TRUE(p._allButtons[1]->_selectedMark->activeSelf());
  EXPECT_FALSE(p._allButtons[0]->_selectedMark->activeSelf());

  // While the panel is open the world ignores the finger.
  w.input().Press({270, 560});
  // The finger stays down for half a second, so a press that got through to the world would have
  // time to set onPlay.
  w.Advance(0.5);
  w.input().Release({270, 560});
  EXPECT_FALSE(GameManager::Instance(w)->onPlay);
}

// The panel leaves a strip of the game view open for its preview: nothing of the start screen
// (the skins button, the name field) nor the racers' rank and name labels may show there.
TEST_F(SkinScreens, OpenPanelShowsNothingOfTheScreensAndLabelsBeneath) {
  Boot(true);
  // Gathers the names of the elements the interface lists at this moment. It is called again after
  // each change of screen.
  auto drawn = [&] {
    std::set<std::string> names;
    for (UiRect* r : w.ui().Elements()) names.insert(r->gameObject().name());
    return names;
  };
  const std::vector<std::string> beneath = {"SkinsButton", "PlayerNameField", "PlayerRank",
                                            "BotName1", "BotRank3"};
  // Finding the names first gives their later absence a meaning: a renamed object fails here
  // instead of passing as hidden.
  for (const std::string& name : beneath) EXPECT_TRUE(drawn().contains(name)) << name;

  SkinPanelController& p = OpenPanel();
  const std::set<std::string> open = drawn();
  EXPECT_TRUE(open.contains("SkinButton0"));
  EXPECT_TRUE(open.contains("CloseSkinPanel"));
  for (const std::string& name : beneath) EXPECT_FALSE(open.contains(name)) << name;
  // Nor does a tap on the open strip where the skins button lies reach it.
  const Rect at = skins().wheelButton->GetComponent<UiRect>()->CanvasRect();
  const Vec2 centre{at.x + at.w / 2, at.y + at.h / 2};
  UiButton* wheel = skins().wheelButton->GetComponent<UiButton>();
  EXPECT_NE(w.ui().ButtonAt(centre), wheel);

  p.HideSkinPanel();
  for (const std::string& name : beneath) EXPECT_TRUE(drawn().contains(name)) << name;
  // The same point finds the button again, so the miss above came from the open panel and not from
  // a wrong position.
  EXPECT_EQ(w.ui().ButtonAt(centre), wheel);
}

TEST_F(SkinScreens, PreviewTurnsOncePerSecondAtAnyFrameRate) {
  Boot(true);
  auto& preview = *OpenPanel().previewPlayer;
  // Both rates cover a quarter of a second: 10 frames of 1/40 or 30 frames of 1/120.
  for (float dt : {1 / 40.0f, 1 / 120.0f}) {
    Quat start = preview.transform().localRotation();
    // The float quotient can fall just under the whole number, and cutting it off would lose a
    // frame, so it is rounded.
    for (long i = 0; i < std::lround(0.25f / dt); ++i) w.Frame(dt);
    Vec3 up = preview.transform().localRotation() * Vec3::Up();
    Vec3 was = start * Vec3::Up();
    // A quarter turn about x: the old up is now at right angles to the new one.
    EXPECT_NEAR(up.x * was.x + up.y * was.y + up.z * was.z, 0.0f, 0.05f) << dt;
  }
}

// One step of the bar: the value given to SetProgressBar, the label before the bar moves and the
// label once it rests.
struct FillCase {
  int p;
  const char* first;
  const char* last;
};

TEST_F(SkinScreens, PopupFillsEachStepAndOffersTheWayOn) {
  Boot(true);
  // The labels are sixths cut down to whole percents: step 4 runs from 3/6, 50%, to 4/6, 66.67
  // shown as 66%. Step 6 is left out because it opens the box instead of offering Next.
  for (FillCase c : {FillCase{1, "0%", "16%"}, FillCase{2, "16%", "33%"}, FillCase{3, "33%", "50%"},
                     FillCase{4, "50%", "66%"}, FillCase{5, "66%", "83%"}}) {
    popup().SetProgressBar(c.p);
    EXPECT_EQ(popup().percentageText->text, c.first) << c.p;
    for (int i = 0; i < 30; ++i) {  // half a second at rest, then the bar moves
      w.Frame(kFrame);
      EXPECT_FALSE(Shown(popup().nextButton) || Shown(popup().claimButton) ||
                   Shown(popup().noThanksButton))
          << c.p;
    }
    w.Advance(0.75);
    EXPECT_EQ(popup().percentageText->text, c.last) << c.p;
    // The bar holds the exact fraction, while the label above drops the decimals.
    EXPECT_FLOAT_EQ(popup().progressBar->fillAmount, static_cast<float>(c.p) / 6.0f);
    EXPECT_TRUE(Shown(popup().nextButton)) << c.p;
    EXPECT_TRUE(popup().animator->triggers().empty()) << c.p;
  }
  // After a won race, Next leaves the popup for the end-of-race menu. Opened before any race
  // finished, it leaves the screen before the race as it was: no result, no standings.
  Click(*popup().nextButton);
  EXPECT_FALSE(popup().gameObject().activeSelf());
  EXPECT_FALSE(Shown(GameManager::Instance(w)->endLevelMenu));
  EXPECT_TRUE(GameManager::Instance(w)->upgradesMenu->gameObject().activeInHierarchy());
  popup().gameObject().SetActive(true);
  player().finished = player().isWonLevel = true;
  Click(*popup().nextButton);
  EXPECT_TRUE(Shown(GameManager::Instance(w)->endLevelMenu));
}

TEST_F(SkinScreens, SixthStepOpensTheBoxAndOffersTheClaimThenNoThanks) {
  // Five steps are saved, so the update below takes the sixth and draws the skin on offer.
  Boot(true, [](SettingsStore& s) { s.SetInt("Skin_Progression", 5); });
  skins().SkinProgressionUpdate();
  const SkinItem* drawn = skins().RandomSelectedSkin();
  ASSERT_NE(drawn, nullptr);
  ASSERT_TRUE(skins().ShowSkinPopup());
  EXPECT_EQ(popup().percentageText->text, "83%");
  w.Advance(1.1);
  EXPECT_EQ(popup().percentageText->text, "100%");
  EXPECT_EQ(popup().animator->triggers(), std::vector<std::string>{"OpenBox"});
  EXPECT_FALSE(Shown(popup().nextButton) || Shown(popup().claimButton));

  auto* box = popup().gameObject().GetComponent<SkinBoxAnimation>();
  // The box takes its own time to open, so the test waits for the claim button, for at most five
  // seconds.
  for (int i = 0; i < 300 && !Shown(popup().claimButton); ++i) w.Frame(kFrame);
  ASSERT_TRUE(Shown(popup().claimButton)) << "the box never opened";
  EXPECT_FALSE(box->isOpening());
  EXPECT_TRUE(Shown(popup().boxOpenedImage));
  EXPECT_EQ(popup().unlockedSkinName->text, drawn->GetItemProperty().Name());
  EXPECT_FALSE(Shown(popup().noThanksButton));
  // The two waits bracket the delay: No Thanks is still hidden 2.9 seconds after the claim button
  // came and is there at 3.1.
  w.Advance(2.9);
  EXPECT_FALSE(Shown(popup().noThanksButton));
  w.Advance(0.2);
  EXPECT_TRUE(Shown(popup().noThanksButton));
  EXPECT_TRUE(Shown(popup().claimButton));  // the player may still try the video
  player().finished = player().isWonLevel = true;
  Click(*popup().noThanksButton);
  EXPECT_FALSE(drawn->IsClaimed(w));
  EXPECT_TRUE(Shown(GameManager::Instance(w)->endLevelMenu));
}

TEST_F(SkinScreens, ClaimGrantedBeforeNoThanksLeavesOnlyNextAndDressesThePlayer) {
  Boot(true, [](SettingsStore& s) { s.SetInt("Skin_Progression", 5); });
  skins().SkinProgressionUpdate();
  const SkinItem* drawn = skins().RandomSelectedSkin();
  skins().ShowSkinPopup();
  for (int i = 0; i < 400 && !Shown(popup().claimButton); ++i) w.Frame(kFrame);
  ASSERT_TRUE(Shown(popup().claimButton));
  // One second is well inside the delay before No Thanks, so the claim comes first.
  w.Advance(1.0);
  skins().ClaimRandomSelectedSkin();  // what the ad service does on a granted ClaimSkin video
  EXPECT_TRUE(drawn->IsClaimed(w));
  EXPECT_EQ(Prefs(w).GetInt("Selected_Skin", -1), drawn->GetItemProperty().Id());
  EXPECT_EQ(PlayerBody(), drawn->GetSkinData().CenterMaterials()->front().color);
  // This passes the moment when No Thanks would have come up; a claim has to cancel it, not just
  // hide what is already shown.
  w.Advance(4.0);
  EXPECT_FALSE(Shown(popup().noThanksButton));
  EXPECT_FALSE(Shown(popup().claimButton));
  EXPECT_TRUE(Shown(popup().nextButton));
}

TEST_F(SkinScreens, WonRaceWithoutAPopupStillReachesTheEndOfRaceMenu) {
  Boot(true);
  // From here on popup() must not be called, since it dereferences this now empty reference.
  skins().SkinProgressionPopupController = Ref<SkinProgressionPopupController>();
  PlayerScript& p = player();
  p.finished = p.isWonLevel = true;
  p.ActivateSkin();
  EXPECT_TRUE(Shown(GameManager::Instance(w)->endLevelMenu));
  EXPECT_THROW(RequireSkinPopup(w), std::logic_error);
  // EXPECT_THROW does not hand over the exception, so a second call catches it to read the
  // message.
  try {
    RequireSkinPopup(w);
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("skin progression popup"), std::string::npos);
  }
}

// Twenty autopilot races with skin rewards on: every popup is left, every race reported.
class SkinRaces : public SkinScreens, public ::testing::WithParamInterface<bool> {};

TEST_P(SkinRaces, TwentyRacesFinishThroughThePopup) {
  const bool on = GetParam();
  Boot(on);
  Autopilot pilot;
  std::vector<RaceResult> results;
  RaceDriver driver(pilot, [&](const RaceResult& r) { results.push_back(r); });
  w.SetInputSource(&driver);
  int popups = 0;
  bool wasShown = false;
  // The limit is 90000 frames, 25 minutes of game time for all twenty races, so a popup that is
  // never left fails the count below.
  for (int i = 0; i < 60 * 60 * 25 && results.size() < 20; ++i) {
    w.Frame(kFrame);
    bool shown = popup().gameObject().activeSelf();
    // Counts only the change from hidden to shown, so a popup that stays up for many frames adds
    // one.
    popups += shown && !wasShown;
    wasShown = shown;
  }
  ASSERT_EQ(results.size(), 20u);
  int wins = 0;
  for (const RaceResult& r : results) {
    wins += r.result == "won";
    // The skin saved at the end is compared with that of each race, so the worn skin must not
    // change during the run.
    EXPECT_EQ(r.skin, Prefs(w).GetInt("Selected_Skin", -1));
  }
  // With no win, zero popups would satisfy the next check whether rewards are on or off.
  ASSERT_GT(wins, 0);
  EXPECT_EQ(popups, on ? wins : 0);
  // With rewards off the counter never moves. With them on it starts over at every sixth win: 14
  // wins leave it at 2.
  if (!on)
    EXPECT_EQ(Prefs(w).GetInt("Skin_Progression", 0), 0);
  else
    EXPECT_EQ(Prefs(w).GetInt("Skin_Progression", 0), wins % 6);
}

INSTANTIATE_TEST_SUITE_P(WheelReward, SkinRaces, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

}  // namespace
}  // namespace stilts
