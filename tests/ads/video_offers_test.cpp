// Rewarded videos in the real game scene: each award reaches its target, the offers follow the
// video's readiness, a shown video pauses the race, and the ad configuration file is checked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ads/advertisement_helper.h"
#include "ads/video_offers.h"
#include "app/ads_setup.h"
#include "app/composition.h"
#include "data/data_node.h"
#include "skins/skin_manager.h"
#include "tests/support/race_fixture.h"

namespace stilts {
namespace {

namespace fs = std::filesystem;

// Parses the file anew on each call, so a caller can change its copy without affecting another
// test. A missing file makes the parse throw.
nlohmann::json ShippedConfig() {
  std::ifstream in(DefaultAssetDir() + "/ads.json");
  return nlohmann::json::parse(in);
}

/// The shipped configuration with every random outcome switched off: every load fills at once,
/// no video fails, the viewer watches to the end.
nlohmann::json Reliable(float fill = 1) {
  nlohmann::json j = ShippedConfig();
  j["primary"]["initSeconds"] = 0.1;
  // The loop goes over pointers because the four formats have to be changed inside `j`; iterating
  // over values would alter copies. A fill of 0 keeps the networks running but makes their loads
  // fail.
  for (auto* f : {&j["primary"]["rewarded"], &j["primary"]["interstitial"],
                  &j["fallback"]["rewardedVideo"], &j["fallback"]["video"]}) {
    (*f)["fillRate"] = fill;
    (*f)["loadSeconds"] = {0.2, 0.2};
    (*f)["videoSeconds"] = 3;
    (*f)["playFailRate"] = 0;
  }
  j["viewer"]["closeEarlyRate"] = 0;
  return j;
}

class VideoGame : public RaceFixture {
 public:
  // The award table reaches into the game through these.
  using RaceFixture::gm;
  using RaceFixture::Progressions;
  using RaceFixture::w;

  // The name joins the process id and the test name, so tests running side by side do not
  // overwrite each other's file. Parameterized test names contain a slash, which would be read as
  // a directory, so it becomes an underscore.
  fs::path file = [] {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    return fs::temp_directory_path() /
           ("stilts-ads-" + std::to_string(::getpid()) + "-" + name + ".json");
  }();
  // Removal sits in the destructor so that it also happens when an assertion ends the test early.
  ~VideoGame() override { fs::remove(file); }

  void BootWith(const nlohmann::json& ads, const std::function<void(SettingsStore&)>& seed = {}) {
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before the game reads it.
    std::ofstream(file) << ads.dump();
    GameConfig config;
    config.seed = 7;
    config.adsConfigPath = file.string();
    SetUpGame(w, config);
    // Runs after the services exist but before the first frame, so the saved values are in place
    // when the game manager appears. It is also the moment to change the ad simulation before it
    // can load anything.
    if (seed) seed(Prefs(w));
    // Waits up to 600 frames, ten seconds of game time, for the scene to bring up its manager.
    for (int i = 0; i < 600 && !GameManager::Instance(w); ++i) w.Frame(kFrame);
    ASSERT_NE(GameManager::Instance(w), nullptr);
    w.Frame(kFrame);
    w.Frame(kFrame);
  }
  AdvertisementHelper& ads() { return AdvertisementHelper::Instance(w); }
  AdSimulation& sim() { return *w.Service<AdSimulation>(); }
  template <class F>
  bool RunUntil(F done, double seconds = 20) {
    // Unscaled time goes on while a video pauses the world, so the limit still works then.
    double end = w.time().unscaledTime + seconds;
    while (!done()) {
      if (w.time().unscaledTime > end) return false;
      w.Frame(kFrame);
    }
    return true;
  }
  /// Waits for a loaded video and the refresher's next pass.
  void WaitForVideo() {
    ASSERT_TRUE(RunUntil([&] { return ads().IsRewardedAdLoaded(); }));
    // The refresher passes about once a second; 1.05 s is just enough to include one pass after
    // the video became ready.
    w.Advance(1.05);
  }
  int granted = 0;
  /// Asks for the video through the operation the game's button calls.
  void Watch(RewardedVideoAwardType kind) {
    // Adds a listener on each call and `granted` is not reset, so a test should call this once. A
    // second call would find the count above zero and return at once.
    ads().OnAwardGranted.Add([this](RewardedVideoAwardType) { ++granted; });
    switch (kind) {
      case RewardedVideoAwardType::Coins300:
        gm().CoinsReward();
        break;
      case RewardedVideoAwardType::LevelPass:
        gm().LevelPassReward();
        break;
      case RewardedVideoAwardType::X2:
        // Doubling is requested from the ad service directly, with the game manager as receiver;
        // the other kinds go through an operation of the game.
        ads().ShowRewardedVideo(kind, gm());
        break;
      case RewardedVideoAwardType::Keys3:
        gm().GiveKeys();
        break;
      case RewardedVideoAwardType::SpeedLevelUp:
        gm().upgradesMenu->ShowSpeedRewarded();
        break;
      case RewardedVideoAwardType::ScalingLevelUp:
        gm().upgradesMenu->ShowScalingRewarded();
        break;
      case RewardedVideoAwardType::ClaimSkin:
        SkinManager::Instance(w).ShowClaimRewardeVideo();
        break;
    }
    ASSERT_TRUE(RunUntil([&] { return granted > 0; })) << "no award for " << ToString(kind);
  }
  std::vector<std::string> AdPlacements() {
    std::vector<std::string> out;
    // Keeps the placements of ad events in the order they were logged. An event without a name is
    // passed over, and an ad without a placement gives an empty entry.
    for (const auto& e : w.Service<EventLog>()->Events())
      if (e.value("event", "") == "ad") out.push_back(e["parameters"].value("placement", ""));
    return out;
  }
};

// The steps run at different moments: `seed` before the first frame, `before` once a video is
// ready, and `check` after the grant. The first two may be empty, but `check` is called
// unconditionally.
struct AwardCase {
  RewardedVideoAwardType kind;
  std::function<void(SettingsStore&)> seed;
  std::function<void(VideoGame&)> before;
  std::function<void(VideoGame&)> check;
};

class EveryAward : public VideoGame, public ::testing::WithParamInterface<int> {};

// Coins go from 5 to 305. Doubling adds the last reward once more, 5 + 37 = 42. Keys go from 1 to
// 3, not to 4. The table is static, so the returned reference stays valid for the whole run.
const AwardCase& Case(int i) {
  static const std::vector<AwardCase> cases = {
      {RewardedVideoAwardType::Coins300, [](SettingsStore& s) { s.SetInt(keys::CoinCount, 5); },
       nullptr, [](VideoGame& g) { EXPECT_EQ(Prefs(g.w).GetInt(keys::CoinCount, 0), 305); }},
      {RewardedVideoAwardType::X2, [](SettingsStore& s) { s.SetInt(keys::CoinCount, 5); },
       [](VideoGame& g) { g.gm().lastReward = 37; },
       [](VideoGame& g) { EXPECT_EQ(g.gm().coinCount, 42); }},
      {RewardedVideoAwardType::Keys3, [](SettingsStore& s) { s.SetInt(keys::KeyCount, 1); },
       nullptr, [](VideoGame& g) { EXPECT_EQ(Prefs(g.w).GetInt(keys::KeyCount, 0), 3); }},
      {RewardedVideoAwardType::SpeedLevelUp, nullptr, nullptr,
       [](VideoGame& g) {
         EXPECT_EQ(Prefs(g.w).GetInt(keys::MaxSpedd, 0), 145);
         EXPECT_EQ(g.gm().upgradesMenu->speedLevel, 2);
       }},
      {RewardedVideoAwardType::ScalingLevelUp, nullptr, nullptr,
       [](VideoGame& g) {
         EXPECT_EQ(Prefs(g.w).GetInt(keys::ScaleUpSpeed, 0), 1);
         EXPECT_EQ(g.gm().upgradesMenu->scalingSpeedLevel, 2);
       }},
      {RewardedVideoAwardType::LevelPass, [](SettingsStore& s) { s.SetInt(keys::ReachedLevel, 4); },
       nullptr,
       [](VideoGame& g) {
         // The saved level counts from zero: passing level 4 stores 5, which the screen shows as
         // LEVEL 6.
         EXPECT_EQ(Prefs(g.w).GetInt(keys::ReachedLevel, 0), 5);
         // The level on screen is the one about to be played: LEVEL 6, the sixth.
         EXPECT_EQ(Prefs(g.w).GetInt(keys::DisplayedLevel, 0), 5);
         // Both writes are in place when the next race is prepared, 0.1 s later.
         int before = g.gm().preparations;
         // The preparation count was read just before, so only a race prepared after the award can
         // end this wait.
         ASSERT_TRUE(g.RunUntil([&] { return g.gm().preparations > before; }, 2));
         EXPECT_EQ(g.Progressions("start").back(), "Level(6)");
         EXPECT_EQ(g.gm().levelNumberText->text, "LEVEL 6");
       }},
      {RewardedVideoAwardType::ClaimSkin, nullptr,
       [](VideoGame& g) {
         SkinManager& m = SkinManager::Instance(g.w);
         m._isWheelChangeEnabled = true;
         // With step 5 saved, the update moves on to the sixth step, the one on which a locked
         // skin is drawn. Without a drawn skin there would be nothing to claim.
         Prefs(g.w).SetInt(keys::SkinProgression, 5);
         m.SkinProgressionUpdate();
         ASSERT_NE(m.RandomSelectedSkin(), nullptr);
       },
       [](VideoGame& g) {
         SkinManager& m = SkinManager::Instance(g.w);
         int id = m.RandomSelectedSkin()->GetItemProperty().Id();
         // The claim both unlocks the drawn skin and puts it on, so the same id has to appear
         // under both settings.
         EXPECT_EQ(Prefs(g.w).GetInt(keys::SkinOwned(id), 0), 1);
         EXPECT_EQ(Prefs(g.w).GetInt(keys::SelectedSkin, -1), id);
       }},
  };
  return cases[i];
}

TEST_P(EveryAward, ReachesItsTargetAndIsReported) {
  const AwardCase& c = Case(GetParam());
  BootWith(Reliable(), c.seed);
  WaitForVideo();
  if (c.before) c.before(*this);
  Watch(c.kind);
  c.check(*this);
  // Comparing the whole list also catches a video that was reported twice or under another kind.
  EXPECT_EQ(AdPlacements(), std::vector<std::string>{std::string(ToString(c.kind))});
}

// The range must match the length of the case table. The index is turned into the award's name, so
// a failing case can be recognized in the test output.
INSTANTIATE_TEST_SUITE_P(Kinds, EveryAward, ::testing::Range(0, 7), [](const auto& info) {
  return std::string(ToString(Case(info.param).kind));
});

TEST_F(VideoGame, PressingTheCoinOfferPlaysAVideoOverAPausedWorldAndPays) {
  BootWith(Reliable());
  WaitForVideo();
  GameObject& button = *gm().coinRewardButton;
  ASSERT_TRUE(button.activeInHierarchy()) << "a ready video shows the +300 offer";
  const int coins = gm().coinCount;
  Touch(CenterOf(button));
  w.Frame(kFrame);
  ASSERT_TRUE(sim().IsPlaying());
  ASSERT_TRUE(sim().overlay()->activeInHierarchy());
  // Both clocks are read while the video is playing. The 1.5 s that follow are half of its three
  // seconds, so the world has to stand still and no coins may have arrived yet.
  const double gameTime = w.time().time;
  const uint64_t steps = w.time().physicsStepCount;
  w.Advance(1.5);
  EXPECT_EQ(w.time().time, gameTime) << "the race clock runs under the video";
  EXPECT_EQ(w.time().physicsStepCount, steps);
  EXPECT_EQ(gm().coinCount, coins) << "paid before the video ended";
  TapWorld();  // a touch on the video is not a race start
  ASSERT_TRUE(RunUntil([&] { return !sim().IsPlaying(); }));
  // The tap made during the video must not be kept and start a race once the overlay is gone.
  EXPECT_FALSE(gm().onPlay);
  EXPECT_EQ(gm().coinCount, coins + 300);
  EXPECT_FALSE(sim().overlay()->activeInHierarchy());
}

TEST_F(VideoGame, TheRefresherFollowsReadinessAndHidesTheCoinOfferDuringARace) {
  BootWith(Reliable());
  UpgradesMenu& menu = *gm().upgradesMenu;
  // No video has loaded yet, so the offers have to be hidden from the start, not only after the
  // first refresher pass.
  EXPECT_FALSE(gm().coinRewardButton->activeSelf());
  EXPECT_FALSE(menu.freeSpeedUpgradeButton->activeSelf());
  WaitForVideo();
  EXPECT_TRUE(gm().coinRewardButton->activeSelf());
  EXPECT_TRUE(menu.freeSpeedUpgradeButton->activeSelf()) << "no coins: the free upgrade shows";
  // The free button takes the place of the paid one; the two are not shown together.
  EXPECT_FALSE(menu.speedUpgradeButton->activeSelf());

  TapWorld();  // the race starts
  ASSERT_TRUE(gm().onPlay);
  EXPECT_FALSE(gm().coinRewardButton->activeSelf()) << "gone with the start, not a second later";
  // Lets another refresher pass go by. The video is still loaded, so only the running race can
  // keep the offer hidden.
  w.Advance(1.05);
  EXPECT_FALSE(gm().coinRewardButton->activeSelf());
}

TEST_F(VideoGame, TheDoublingVideoLeavesThePopupShowingTheDoubledTotal) {
  BootWith(Reliable());
  WaitForVideo();
  TapWorld();
  PlayerScript& p = *gm().player->GetComponent<PlayerScript>();
  // Puts the racer half a unit beyond the finish line, so that the next frame registers the finish
  // without a race being run.
  p.transform().SetPosition({-3, 1.5f, gm().finishLine->transform().position().z + 0.5f});
  w.Frame(kFrame);
  ASSERT_TRUE(p.finished);
  p.StartEndGameProcess(1.2f);
  ASSERT_EQ(p.coinRewardCoinsText->text, "+12 COINS");
  // Read once the popup already says +12, so the difference measured later is what the video adds:
  // 12 more coins, while the text goes from 12 to 24.
  const int coins = gm().coinCount;
  GameObject& x2 = *w.FindByName("X2Button");
  ASSERT_TRUE(x2.activeInHierarchy());
  w.Advance(0.35);  // a tap as the popup opens is not taken
  Touch(CenterOf(x2));
  // The press may take some frames to lead to a video. Waiting for the start first keeps the next
  // wait from returning at once.
  ASSERT_TRUE(RunUntil([&] { return sim().IsPlaying(); }, 2));
  ASSERT_TRUE(RunUntil([&] { return !sim().IsPlaying(); }));
  EXPECT_EQ(gm().coinCount, coins + 12);
  EXPECT_EQ(p.coinRewardCoinsText->text, "+24 COINS");
  EXPECT_TRUE(p.coinReward->activeInHierarchy());
}

TEST_F(VideoGame, OfflineTheNetworksFillNothingAndNoOfferShows) {
  bool online = false;
  // The simulation asks this callable for the connection, and the flag is captured by reference,
  // so changing it later takes effect without another call.
  BootWith(Reliable(), [&](SettingsStore&) { sim().SetOnline([&] { return online; }); });
  ASSERT_TRUE(RunUntil([&] { return ads().IsInitializationFinished(); }));
  w.Advance(5);
  EXPECT_FALSE(ads().IsRewardedAdLoaded());
  EXPECT_FALSE(gm().coinRewardButton->activeSelf());
  EXPECT_FALSE(gm().upgradesMenu->freeSpeedUpgradeButton->activeSelf());
  gm().endLevelMenu->SetActive(true);
  gm().skipNextLevelButton->SetActive(true);
  // One frame is enough here: the skip button is withdrawn without waiting for the pass that comes
  // about once a second.
  w.Frame(kFrame);
  EXPECT_FALSE(gm().skipNextLevelButton->activeSelf());
  gm().endLevelMenu->SetActive(false);
  // Back online, the next retry fills.
  online = true;
  // The pause between retries grows up to 63 s, so the limit has to be longer than the usual 20 s.
  ASSERT_TRUE(RunUntil([&] { return ads().IsRewardedAdLoaded(); }, 120));
  w.Advance(1.05);
  EXPECT_TRUE(gm().coinRewardButton->activeSelf());
}

TEST_F(VideoGame, APressedOfferWithNoVideoTellsThePlayer) {
  // The networks start but have nothing to show, which separates a lack of videos from a lack of
  // initialization.
  BootWith(Reliable(0));
  ASSERT_TRUE(RunUntil([&] { return ads().IsInitializationFinished(); }));
  w.Advance(1.05);
  EXPECT_FALSE(gm().coinRewardButton->activeSelf());
  GameObject* toast = w.FindByName("NoVideoToast");
  ASSERT_NE(toast, nullptr);
  EXPECT_FALSE(toast->activeSelf());
  // Calls the operation behind the offer directly, because the offer itself is hidden without a
  // video. The toast must come up and the level must not be passed.
  gm().LevelPassReward();
  w.Frame(kFrame);
  w.Frame(kFrame);
  EXPECT_TRUE(toast->activeSelf());
  EXPECT_EQ(toast->GetComponentInChildren<UiText>()->text, VideoOffers::kNoVideoText);
  // Runs just past the toast's display time, so it has to have closed itself.
  w.Advance(VideoOffers::kToastSeconds + 0.1);
  EXPECT_FALSE(toast->activeSelf());
  EXPECT_EQ(Prefs(w).GetInt(keys::ReachedLevel, 0), 0);

  // The skip-level offer of a lost race is withheld while no video is ready.
  gm().endLevelMenu->SetActive(true);
  gm().skipNextLevelButton->SetActive(true);
  w.Frame(kFrame);
  EXPECT_FALSE(gm().skipNextLevelButton->activeSelf());
}

TEST(AdsConfig, ABadFileNamesTheFileAndTheField) {
  // `what` labels the case in failure output, `spoil` damages one field of a fresh copy, and
  // `path` is the place in the file that the error has to name.
  struct Bad {
    const char* what;
    std::function<void(nlohmann::json&)> spoil;
    const char* path;
  };
  const std::vector<Bad> bad = {
      {"upper-case unit id",
       [](auto& j) {
         j["adUnits"]["rewardedVideoAdUnitAndroid"] = "5F1E0C2A9B7D4E3F8A6C1B0D2E4F6A8C";
       },
       "/adUnits/rewardedVideoAdUnitAndroid"},
      {"short game id", [](auto& j) { j["adUnits"]["fallbackGameIdAndroid"] = "401234"; },
       "/adUnits/fallbackGameIdAndroid"},
      {"fill rate above 1", [](auto& j) { j["primary"]["rewarded"]["fillRate"] = 1.5; },
       "/primary/rewarded/fillRate"},
      {"inverted load range",
       [](auto& j) {
         j["fallback"]["video"]["loadSeconds"] = {3, 1};
       },
       "/fallback/video/loadSeconds"},
      {"unknown member", [](auto& j) { j["viewer"]["patience"] = 1; }, "/viewer/patience"},
      {"missing member", [](auto& j) { j["primary"].erase("initSeconds"); },
       "/primary/initSeconds"},
  };
  fs::path file = fs::temp_directory_path() / ("stilts-bad-ads-" + std::to_string(::getpid()));
  // The untouched file has to load first. Otherwise the errors below could come from something
  // other than the damaged field.
  EXPECT_NO_THROW(LoadAdsConfig(DefaultAssetDir() + "/ads.json"));
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.what);
    nlohmann::json j = ShippedConfig();
    b.spoil(j);
    std::ofstream(file) << j.dump();
    try {
      LoadAdsConfig(file.string());
      // This failure does not stop the loop, so the remaining cases are still tried.
      ADD_FAILURE() << "accepted";
    } catch (const DataError& e) {
      // The message must contain both the file and the path of the field. For an inverted load
      // range of 3 to 1 that path is /fallback/video/loadSeconds.
      EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(b.path), std::string::npos) << e.what();
    }
  }
  fs::remove(file);
}

}  // namespace
}  // namespace stilts
