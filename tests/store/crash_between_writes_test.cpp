// Every player action that changes more than one saved value, killed after each of its writes in
// turn: the reopened store must hold the action whole or not at all. The game runs in a child
// process on a real data directory and dies there without unwinding, as under a kill.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <set>

#include <nlohmann/json.hpp>
#include "ads/advertisement_helper.h"

#include "app/composition.h"
#include "content/game.h"
#include "core/saved_progress.h"
#include "progression/chests.h"
#include "progression/upgrades_menu.h"
#include "race/game_manager.h"
#include "race/player_script.h"
#include "skins/skin_manager.h"
#include "tests/support/crashing_store.h"
#include "tests/support/program_run.h"

namespace stilts {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kSeededLevel = 2;
constexpr int kSeededCoins = 1000;
constexpr int kPrice = UpgradesMenu::kPricePerLevel;  // the first level of either upgrade

struct Action {
  const char* name;
  std::function<void(SettingsStore&)> seed;
  std::function<void(World&)> prepare;  // before the writes are counted
  std::function<void(World&)> act;
  /// The invariants of the saved values, whole action or none of it.
  std::function<void(const SettingsStore&)> check;
  /// The action took place (checked after the run that is not cut).
  std::function<bool(const SettingsStore&)> done;
};

GameManager& Gm(World& w) {
  return *GameManager::Instance(w);
}

// Grants a video's award to the one who asks for it, the way a finished video does.
template <class Receiver>
void Grant(World& w, RewardedVideoAwardType kind, Receiver& to) {
  AdvertisementHelper& ads = AdvertisementHelper::Instance(w);
  ads.ShowRewardedVideo(kind, to);  // no network fills here: nothing plays, the request waits
  ads.RewardReceived();
}

int Coins(const SettingsStore& s) {
  return s.GetInt(keys::CoinCount, 0);
}
int Reached(const SettingsStore& s) {
  return s.GetInt(keys::ReachedLevel, 0) - kSeededLevel;
}
int Displayed(const SettingsStore& s) {
  return s.GetInt(keys::DisplayedLevel, 0) - kSeededLevel;
}
int SpeedBought(const SettingsStore& s) {
  return (s.GetInt(keys::MaxSpedd, defaults::MaxSpeed) - defaults::MaxSpeed) / 5;
}
std::set<int> OwnedSkins(const SettingsStore& s) {
  std::set<int> owned;
  for (int id = 0; id < 64; ++id)
    if (s.GetInt(keys::SkinOwned(id), 0) == 1) owned.insert(id);
  return owned;
}

void SeedLevels(SettingsStore& s) {
  s.SetInt(keys::ReachedLevel, kSeededLevel);
  s.SetInt(keys::DisplayedLevel, kSeededLevel);
}
void SeedPurse(SettingsStore& s) {
  s.SetInt(keys::CoinCount, kSeededCoins);
}

const std::vector<Action>& Actions() {
  static const std::vector<Action> actions = {
      {"OpenChest", [](SettingsStore& s) { s.SetInt(keys::KeyCount, 3); },
       [](World& w) {
         Gm(w).ActivateChestMenu();
         w.Advance(0.5);  // every chest is out
       },
       [](World& w) {
         auto& room = *Gm(w).chestMenu->GetComponent<ChestsScript>();
         room.chests[0]->GetComponent<ChestScript>()->GetRewardFromChest();
       },
       [](const SettingsStore& s) {
         const int opened = 3 - s.GetInt(keys::KeyCount, 0);
         const int coins = Coins(s) - kSeededCoins;
         constexpr int unit = ChestScript::kCoinsPerUnit;
         if (opened == 0)
           EXPECT_EQ(coins, 0) << "coins paid out for a key still held";
         else
           EXPECT_TRUE(opened == 1 && coins >= unit && coins <= 9 * unit && coins % unit == 0)
               << opened << " chests opened for " << coins << " coins";
       },
       [](const SettingsStore& s) { return s.GetInt(keys::KeyCount, 0) == 2; }},

      {"SkipLevelWithVideo", SeedLevels, nullptr,
       [](World& w) {
         Grant(w, RewardedVideoAwardType::LevelPass, Gm(w));
         w.Advance(0.5);  // the next race is prepared
       },
       [](const SettingsStore& s) { EXPECT_EQ(Reached(s), Displayed(s)); },
       [](const SettingsStore& s) { return Reached(s) == 1; }},

      {"WinRace", SeedLevels, nullptr,
       [](World& w) {
         Vec3 line = Gm(w).finishLine->transform().position();
         Gm(w).player->transform().SetPosition({-3, 1.5f, line.z + 0.5f});
         for (int i = 0; i < 3; ++i) w.Frame(kFrame);
       },
       [](const SettingsStore& s) {
         EXPECT_EQ(s.GetInt(keys::KeyCount, 0), Reached(s)) << "a key without the level";
         EXPECT_EQ(Reached(s), Displayed(s));
       },
       [](const SettingsStore& s) { return Reached(s) == 1; }},

      {"BuySpeed", SeedPurse, nullptr, [](World& w) { Gm(w).upgradesMenu->SpeedUpgrade(); },
       [](const SettingsStore& s) {
         EXPECT_EQ(kSeededCoins - Coins(s), SpeedBought(s) * kPrice);
         EXPECT_EQ(s.GetInt(keys::MaxSpeed, defaults::MaxSpeed),
                   s.GetInt(keys::MaxSpedd, defaults::MaxSpeed))
             << "the racers' speed is not the one bought";
       },
       [](const SettingsStore& s) { return SpeedBought(s) == 1; }},

      {"BuyScaling", SeedPurse, nullptr,
       [](World& w) { Gm(w).upgradesMenu->ScalingSpeedUpgrade(); },
       [](const SettingsStore& s) {
         EXPECT_EQ(kSeededCoins - Coins(s), s.GetInt(keys::ScaleUpSpeed, 0) * kPrice);
       },
       [](const SettingsStore& s) { return s.GetInt(keys::ScaleUpSpeed, 0) == 1; }},

      {"FreeSpeedWithVideo", nullptr, nullptr,
       [](World& w) { Grant(w, RewardedVideoAwardType::SpeedLevelUp, *Gm(w).upgradesMenu); },
       [](const SettingsStore& s) {
         EXPECT_EQ(s.GetInt(keys::MaxSpeed, defaults::MaxSpeed),
                   s.GetInt(keys::MaxSpedd, defaults::MaxSpeed));
       },
       [](const SettingsStore& s) { return SpeedBought(s) == 1; }},

      {"ClaimSkinWithVideo", nullptr,
       [](World& w) {
         SkinManager& m = SkinManager::Instance(w);
         m._isWheelChangeEnabled = true;
         Prefs(w).SetInt(keys::SkinProgression, 5);
         m.SkinProgressionUpdate();  // draws the skin on offer
       },
       [](World& w) { Grant(w, RewardedVideoAwardType::ClaimSkin, SkinManager::Instance(w)); },
       [](const SettingsStore& s) {
         std::set<int> owned = OwnedSkins(s);
         const int selected = s.GetInt(keys::SelectedSkin, 0);
         if (!owned.empty())
           EXPECT_TRUE(owned.size() == 1 && selected == *owned.begin())
               << "a claimed skin is not the one worn";
         else
           EXPECT_EQ(selected, 0);
       },
       [](const SettingsStore& s) { return !OwnedSkins(s).empty(); }},
  };
  return actions;
}

class CrashBetweenWrites : public ::testing::TestWithParam<int> {
 protected:
  TempDir scratch{"stilts-crash"};
  std::string ads = (scratch.path / "ads.json").string();
  std::string dataDir = (scratch.path / "data").string();

  const Action& action() const { return Actions()[GetParam()]; }

  void SetUp() override {
    // No network ever fills: videos are granted by hand, and nothing else plays meanwhile.
    std::ifstream in(DefaultAssetDir() + "/ads.json");
    nlohmann::json j = nlohmann::json::parse(in);
    for (auto* f : {&j["primary"]["rewarded"], &j["primary"]["interstitial"],
                    &j["fallback"]["rewardedVideo"], &j["fallback"]["video"]})
      (*f)["fillRate"] = 0;
    std::ofstream(ads) << j.dump();
  }

  void Seed() {
    std::filesystem::remove_all(dataDir);
    auto store = OpenSettingsStore(dataDir, nullptr);
    SeedPurse(*store);  // a purse for any action that wants one
    store->SetInt(keys::SelectedSkin, 0);
    if (action().seed) action().seed(*store);
  }

  // Plays the action in a child on the seeded data directory, ending it after the
  // `crashAfter`-th write (0: never). The exit status: the writes counted, or kCrashed.
  int Play(int crashAfter) {
    pid_t pid = fork();
    if (pid == 0) {
      int code = 255;
      try {
        World w{WorldConfig{7, false}};
        CrashingStore* crashing = nullptr;
        GameConfig config;
        config.seed = 7;
        config.dataDir = dataDir;
        config.adsConfigPath = ads;
        config.wrapStore = [&](std::unique_ptr<SettingsStore> inner) {
          auto s = std::make_unique<CrashingStore>(std::move(inner));
          crashing = s.get();
          return std::unique_ptr<SettingsStore>(std::move(s));
        };
        SetUpGame(w, config);
        for (int i = 0; i < 600 && !GameManager::Instance(w); ++i) w.Frame(kFrame);
        if (GameManager::Instance(w)) {
          w.Frame(kFrame);
          w.Frame(kFrame);
          if (action().prepare) action().prepare(w);
          crashing->Arm(crashAfter);
          action().act(w);
          code = std::min(crashing->writes(), 254);
        }
      } catch (...) {
      }
      _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  void CheckReopened(bool whole) {
    auto store = OpenSettingsStore(dataDir, nullptr);
    action().check(*store);
    if (whole) {
      EXPECT_TRUE(action().done(*store)) << "the action did not take place";
    }
  }
};

TEST_P(CrashBetweenWrites, LeavesTheActionWholeOrUndone) {
  Seed();
  const int writes = Play(0);
  ASSERT_GT(writes, 0) << "the game did not boot, or the action wrote nothing";
  ASSERT_LT(writes, CrashingStore::kCrashed);
  CheckReopened(true);
  for (int k = 1; k <= writes; ++k) {
    SCOPED_TRACE("killed after write " + std::to_string(k) + " of " + std::to_string(writes));
    Seed();
    ASSERT_EQ(Play(k), CrashingStore::kCrashed);
    CheckReopened(false);
  }
}

INSTANTIATE_TEST_SUITE_P(Actions, CrashBetweenWrites,
                         ::testing::Range(0, static_cast<int>(Actions().size())),
                         [](const auto& info) { return std::string(Actions()[info.param].name); });

}  // namespace
}  // namespace stilts
