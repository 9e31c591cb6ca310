/*
 * Runs a skin manager in a game world backed by an in-memory settings store and checks which skins
 * it wears, draws and claims, and what it saves. The fixture's constructor sets up the store, the
 * skin-change listener and the services; a test then seeds preferences, and the remote flag if it
 * needs one, before CreateManager. Launch runs the first frame, and skin changes gather in a list
 * that RaisedIds turns back into catalogue ids. Launches and wins are table-driven; single tests
 * cover drawing, bots, the claim flow, the wheel button and a manager without a catalogue.
 */
#include "skins/skin_manager.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "ads/advertisement_helper.h"
#include "sdk/local_sdks.h"
#include "services/cloud_services_helper.h"
#include "skins/event_manager.h"

namespace stilts {
namespace {

namespace fs = std::filesystem;

// Records the calls the manager makes, so a test can compare the steps passed to the bar and count
// the finished claims.
class RecordingPopup : public SkinProgressionPopupController {
 public:
  void SetProgressBar(int progression) override { bars.push_back(progression); }
  void ClaimVideoWatched() override { ++claimsWatched; }
  std::vector<int> bars;
  int claimsWatched = 0;
};

// A game world with the shipped catalogue; the skin manager is created by each test, after the
// saved progress and remote flag it should find.
class SkinManagerTest : public ::testing::Test {
 protected:
  // The listener is added before a manager exists, so the changes raised in the first frame are
  // caught too.
  SkinManagerTest() {
    w.SetService<SettingsStore>(MemorySettingsStore());
    EventManager::OnSkinChange(w).Add([this](const SkinData& d) { raised.push_back(d); });
    char pattern[] = "/tmp/stilts-remote-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern has to be a writable array, and it returns
    // null on failure.
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    tempDir = pattern;
    // The services a skin manager asks, made as the boot makes them.
    CloudServicesHelper::Create(w);
    AdvertisementHelper::Create(w);
  }
  ~SkinManagerTest() override {
    // With an error code remove_all reports a failed cleanup instead of throwing, and an exception
    // leaving a destructor would end the test program.
    std::error_code ec;
    fs::remove_all(tempDir, ec);
  }

  SettingsStore& prefs() { return *w.Service<SettingsStore>(); }

  // Brings the cloud services up serving this flag, the way a launch does: dependency check on
  // a worker, fetch, activation, then RemoteConfigReady on the main thread.
  void ServeWheelReward(bool on) {
    std::string path = tempDir + "/remote_config.json";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the services are started on it.
    std::ofstream(path) << R"({"wheelreward_enabled": )" << (on ? "true" : "false") << "}";
    SdkOptions options;
    options.remoteConfigPath = path;
    InstallLocalSdks(w, options);
    CloudServicesHelper::Create(w).Initialize();
    w.Advance(1.0);
  }

  SkinManager& CreateManager() {
    // The manager gets the fixture's own button and popup, so a test sees on those members what
    // the manager did to them.
    return w.CreateObject("SkinManager").AddComponentWith<SkinManager>([this](SkinManager& m) {
      m.assetDir = STILTS_ASSET_DIR;
      m.wheelButton = wheelButton;
      m.SkinProgressionPopupController = popup;
    });
  }
  // Runs the first frame, in which the manager's first tick dresses the racers.
  void Launch() { w.Frame(1 / 60.0f); }

  // Keeps the order and the repeats of the raised changes, one id at most for each. Data that
  // matches no catalogue entry adds nothing, so the launch test also compares the size of raised
  // with the expected count.
  std::vector<int> RaisedIds(const SkinManager& m) const {
    std::vector<int> ids;
    for (const SkinData& d : raised)
      for (const SkinItem& s : m.GetAllSkins())
        if (s.GetSkinData() == d) {
          ids.push_back(s.GetItemProperty().Id());
          break;
        }
    return ids;
  }
  void ClaimAll(const SkinManager& m) {
    for (const SkinItem& s : m.GetAllSkins()) s.Claim(w);
  }

  // Has to stay above the members whose initializers create objects in it, because members are
  // built in the order of declaration.
  World w;
  std::string tempDir;
  std::vector<SkinData> raised;
  GameObject& wheelButtonObject = w.CreateObject("WheelButton");
  Ref<GameObject> wheelButton{wheelButtonObject};
  RecordingPopup* popup = &w.CreateObject("SkinPopup").AddComponent<RecordingPopup>();
};

// Counts lines, not occurrences: a line holding the text twice counts once.
int LinesContaining(const Log& log, const std::string& text) {
  return static_cast<int>(std::count_if(log.lines().begin(), log.lines().end(), [&](const auto& l) {
    return l.find(text) != std::string::npos;
  }));
}

// The stored values are written before the manager is created. raisedIds lists the changes in
// order, repeats included, and may not be empty, since its last entry is taken as the skin worn at
// the end.
struct LaunchCase {
  const char* name;
  std::map<std::string, int> stored;
  std::vector<int> raisedIds;
  int selectedAfter;
  int missingSkinLines;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages.
void PrintTo(const LaunchCase& c, std::ostream* os) {
  *os << c.name;
}

class SkinManagerLaunch : public SkinManagerTest,
                          public ::testing::WithParamInterface<LaunchCase> {};

TEST_P(SkinManagerLaunch, DressesTheRacersInTheWornSkin) {
  const LaunchCase& c = GetParam();
  for (const auto& [key, value] : c.stored) prefs().SetInt(key, value);
  SkinManager& m = CreateManager();
  Launch();
  // These reads must neither raise another change nor log again: with 99 stored, the log still
  // holds one line about the missing skin.
  for (int i = 0; i < 3; ++i) m.GetSelectedSkin();  // the player's racer asks on every change

  EXPECT_EQ(RaisedIds(m), c.raisedIds);
  EXPECT_EQ(raised.size(), c.raisedIds.size());
  EXPECT_EQ(prefs().GetInt(keys::SelectedSkin, -1), c.selectedAfter);
  EXPECT_EQ(prefs().GetInt(keys::SkinOwned(0), 0), 1);
  EXPECT_EQ(m.GetSelectedSkin()->GetItemProperty().Id(), c.raisedIds.back());
  EXPECT_EQ(LinesContaining(w.log(), "is not in the catalogue"), c.missingSkinLines);
}

// On an empty store skin 0 is raised twice, while the cases that already hold Skin_0 = 1 raise a
// single change.
INSTANTIATE_TEST_SUITE_P(
    Cases, SkinManagerLaunch,
    ::testing::Values(LaunchCase{"FirstLaunchClaimsAndWearsTheDefault", {}, {0, 0}, 0, 0},
                      LaunchCase{"LaterLaunchWearsTheStoredSkin",
                                 {{"Selected_Skin", 3}, {"Skin_3", 1}, {"Skin_0", 1}},
                                 {3},
                                 3,
                                 0},
                      LaunchCase{"StoredSkinMissingFallsBackToTheDefaultKeepingTheChoice",
                                 {{"Selected_Skin", 99}, {"Skin_0", 1}},
                                 {0},
                                 99,
                                 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The state around one SkinProgressionUpdate. The manager's field and the stored value part on the
// sixth win: the field stays at 6 for the popup to show, while 0 is stored for the next bar.
struct WinCase {
  const char* name;
  bool flag;
  int storedBefore;
  enum { kNoneOwned, kAllOwned, kAllButSkin4WhichHolds2 } owned;
  int progressionAfter;
  int storedAfter;
  int drawnId;  // -1: nothing drawn; -2: some locked skin
};
void PrintTo(const WinCase& c, std::ostream* os) {
  *os << c.name;
}

class SkinManagerWin : public SkinManagerTest, public ::testing::WithParamInterface<WinCase> {};

TEST_P(SkinManagerWin, AdvancesTheProgressionBar) {
  const WinCase& c = GetParam();
  ServeWheelReward(c.flag);
  prefs().SetInt(keys::SkinProgression, c.storedBefore);
  SkinManager& m = CreateManager();
  Launch();
  if (c.owned != WinCase::kNoneOwned) ClaimAll(m);
  // Written after ClaimAll, because a claim stores 1 and would replace the 2.
  if (c.owned == WinCase::kAllButSkin4WhichHolds2) prefs().SetInt(keys::SkinOwned(4), 2);

  m.SkinProgressionUpdate();

  EXPECT_EQ(m._skinProgression, c.progressionAfter);
  EXPECT_EQ(prefs().GetInt(keys::SkinProgression, -1), c.storedAfter);
  const SkinItem* drawn = m.RandomSelectedSkin();
  if (c.drawnId == -1) {
    EXPECT_EQ(drawn, nullptr);
  } else {
    ASSERT_NE(drawn, nullptr);
    EXPECT_FALSE(drawn->IsClaimed(w));
    if (c.drawnId >= 0) {
      EXPECT_EQ(drawn->GetItemProperty().Id(), c.drawnId);
    }
  }
}

// The INT32_MAX row guards the increment, since adding one would overflow an int. It expects the
// same end as a stored 5: 6 in the field, 0 in the store and a locked skin drawn.
INSTANTIATE_TEST_SUITE_P(
    Cases, SkinManagerWin,
    ::testing::Values(WinCase{"FlagOffChangesNothing", false, 2, WinCase::kNoneOwned, 2, 2, -1},
                      WinCase{"ThirdWin", true, 2, WinCase::kNoneOwned, 3, 3, -1},
                      WinCase{"SixthWinDrawsALockedSkin", true, 5, WinCase::kNoneOwned, 6, 0, -2},
                      WinCase{"AllOwnedChangesNothing", true, 5, WinCase::kAllOwned, 5, 5, -1},
                      WinCase{"StoredTwoCountsAsLocked", true, 5, WinCase::kAllButSkin4WhichHolds2,
                              6, 0, 4},
                      WinCase{"TamperedValueStillCompletesTheBar", true, INT32_MAX,
                              WinCase::kNoneOwned, 6, 0, -2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SkinManagerTest, LockedSkinsAreDrawnAlikeAndNoneWhenAllAreOwned) {
  SkinManager& m = CreateManager();
  Launch();
  std::set<int> locked;
  for (const SkinItem& s : m.GetAllSkins()) {
    if (s.GetItemProperty().Id() % 2 == 0)
      s.Claim(w);
    else
      locked.insert(s.GetItemProperty().Id());
  }
  EXPECT_FALSE(m.IsAllSkinsClaimed());

  std::set<int> drawn;
  // The ten skins leave five odd ids locked. If draws are even, 200 of them miss a given id with a
  // chance of about 4 in 10^20, and equal sets also show that no owned skin was drawn.
  for (int i = 0; i < 200; ++i) drawn.insert(m.GetRandomLockedSkin()->GetItemProperty().Id());
  EXPECT_EQ(drawn, locked);

  ClaimAll(m);
  EXPECT_TRUE(m.IsAllSkinsClaimed());
  EXPECT_EQ(m.GetRandomLockedSkin(), nullptr);
}

TEST_F(SkinManagerTest, BotsShareNoSkinInARaceAndMayRepeatInTheNext) {
  SkinManager& m = CreateManager();
  Launch();
  const size_t n = m.GetAllSkins().size();
  for (int race = 0; race < 2; ++race) {
    // The previous race has handed out all n skins by now, so the second pass succeeds only if
    // this makes them available again.
    m.NewLevelStarted();
    std::set<int> ids;
    for (size_t bot = 0; bot < n; ++bot) ids.insert(m.GetRandomBotSkin()->GetItemProperty().Id());
    EXPECT_EQ(ids.size(), n) << "race " << race;  // every skin once, so the next race reuses them
    EXPECT_NE(m.GetRandomBotSkin(), nullptr);     // more bots than skins: they share, no hang
  }
}

TEST_F(SkinManagerTest, GrantedClaimVideoClaimsAndWearsTheDrawnSkin) {
  ServeWheelReward(true);
  // One step short of a full bar, so the single update below reaches 6 and draws a skin. It needs
  // the flag served above, as an update with the flag off changes nothing.
  prefs().SetInt(keys::SkinProgression, 5);
  SkinManager& m = CreateManager();
  Launch();
  m.SkinProgressionUpdate();
  m.ShowSkinPopup();
  EXPECT_EQ(popup->bars, std::vector<int>{6});
  const SkinItem* drawn = m.RandomSelectedSkin();
  ASSERT_NE(drawn, nullptr);
  const int id = drawn->GetItemProperty().Id();

  // Drops the changes raised at launch, so only those from here on are counted.
  raised.clear();
  drawn->Select(w);  // still locked: ignored
  EXPECT_TRUE(raised.empty());
  EXPECT_EQ(prefs().GetInt(keys::SelectedSkin, -1), 0);

  m.ShowClaimRewardeVideo();
  EXPECT_EQ(AdvertisementHelper::Instance(w).latestAwardType(), RewardedVideoAwardType::ClaimSkin);
  EXPECT_TRUE(raised.empty());  // nothing until the reward is granted

  // Called directly in place of the ad service. One call stores the ownership, wears the skin and
  // tells the popup, yet raises a single change.
  m.ClaimRandomSelectedSkin();
  EXPECT_EQ(prefs().GetInt(keys::SkinOwned(id), 0), 1);
  EXPECT_EQ(prefs().GetInt(keys::SelectedSkin, -1), id);
  EXPECT_EQ(RaisedIds(m), std::vector<int>{id});
  EXPECT_EQ(m.GetSelectedSkin(), drawn);
  EXPECT_EQ(popup->claimsWatched, 1);
}

TEST_F(SkinManagerTest, WheelButtonFollowsTheFlagWhenItArrivesLater) {
  ASSERT_TRUE(wheelButtonObject.activeSelf());
  SkinManager& m = CreateManager();
  EXPECT_FALSE(m._isWheelChangeEnabled);
  EXPECT_FALSE(wheelButtonObject.activeSelf());

  // The flag comes after the manager was built, so a value read once at creation would leave the
  // button hidden.
  ServeWheelReward(true);
  EXPECT_TRUE(m._isWheelChangeEnabled);
  EXPECT_TRUE(wheelButtonObject.activeSelf());
}

TEST(SkinManagerWithoutCatalogue, AnswersNoneAndDoesNothing) {
  World w;
  w.SetService<SettingsStore>(MemorySettingsStore());
  int raised = 0;
  EventManager::OnSkinChange(w).Add([&](const SkinData&) { ++raised; });
  CloudServicesHelper::Create(w);
  SkinManager& m = SkinManager::Create(w);
  w.Frame(1 / 60.0f);

  EXPECT_EQ(m.GetSelectedSkin(), nullptr);
  EXPECT_EQ(m.GetRandomBotSkin(), nullptr);
  EXPECT_EQ(m.GetRandomLockedSkin(), nullptr);
  // True for an empty catalogue, as no skin is left to claim.
  EXPECT_TRUE(m.IsAllSkinsClaimed());
  m.SkinProgressionUpdate();
  m.ShowSkinPopup();
  m.ClaimRandomSelectedSkin();
  EXPECT_EQ(raised, 0);
  // The default skin is not written either, so a later launch with a catalogue still finds a fresh
  // store.
  EXPECT_FALSE(w.Service<SettingsStore>()->HasKey(keys::SelectedSkin));
}

}  // namespace
}  // namespace stilts
