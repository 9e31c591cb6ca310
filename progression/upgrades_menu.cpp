#include "progression/upgrades_menu.h"

#include <algorithm>
#include <string>

#include "ads/advertisement_helper.h"
#include "core/saved_progress.h"
#include "core/scene_refs.h"
#include "core/wallet.h"
#include "platform/audio.h"
#include "platform/render.h"
#include "race/game_manager.h"
#include "race/racer.h"

namespace stilts {

namespace {

constexpr int kSpeedStep = 5;
// 140 plus 13 steps of 5: the last value a purchase may raise.
constexpr int kTopSpeedValue = defaults::MaxSpeed + kSpeedStep * (UpgradesMenu::kMaxSpeedLevel - 1);
constexpr int kTopScaleUpSpeed = UpgradesMenu::kMaxScalingLevel - 1;

// Clamped to the menu's range, so a saved value the menu never writes (hand-edited or from an
// older build) cannot make a price zero or negative and hand out levels or coins for nothing.
int SpeedLevelNow(World& world) {
  return std::clamp(progress::SpeedLevel(Prefs(world)), 1, UpgradesMenu::kMaxSpeedLevel);
}
int ScalingLevelNow(World& world) {
  return std::clamp(progress::ScalingLevel(Prefs(world)), 1, UpgradesMenu::kMaxScalingLevel);
}

// One upgrade's pair of buttons while a video is ready: buy when affordable, free when not,
// neither at the top.
void SortOutPair(bool affordable, bool belowTop, const Ref<GameObject>& buy,
                 const Ref<GameObject>& free) {
  Show(buy, belowTop && affordable);
  Show(free, belowTop && !affordable);
}

}  // namespace

UpgradesMenu::UpgradesMenu() {
  Expose("SpeedUpgrade", &UpgradesMenu::SpeedUpgrade);
  Expose("ScalingSpeedUpgrade", &UpgradesMenu::ScalingSpeedUpgrade);
  Expose("ShowSpeedRewarded", &UpgradesMenu::ShowSpeedRewarded);
  Expose("ShowScalingRewarded", &UpgradesMenu::ShowScalingRewarded);
}

void UpgradesMenu::onCreated() {
  gM = FindTagged<GameManager>(world(), "GameManager");
  Ref<UpgradesMenu> self(this);
  // Every change of the balance, from any screen, checks the buttons again.
  Wallet::Of(world()).OnCoinsChanged.Add(
      [self](int32_t, int32_t) {
        if (self) self->CheckActives();
      },
      this);
  AdvertisementHelper::OnRewardedButtonRefresh(world()).Add(
      [self](bool loaded) {
        if (self) self->VideoReadinessChanged(loaded);
      },
      this);
}

void UpgradesMenu::VideoReadinessChanged(bool loaded) {
  // Without a race manager there is no shop to refresh. A free upgrade is offered between races
  // only; one already offered stays through a race.
  if (gM && (!loaded || !gM->onPlay)) SetFreeButtons(loaded);
}

void UpgradesMenu::onActivated() {
  CheckActives();
}

void UpgradesMenu::onFirstTick() {
  Show(freeScalingSpeedUpgradeButton, false);
  Show(freeSpeedUpgradeButton, false);
  CheckActives();
}

int UpgradesMenu::Balance() const {
  return gM ? Wallet::Of(world()).coins() : 0;
}

void UpgradesMenu::GrantAward(RewardedVideoAwardType kind) {
  if (kind == RewardedVideoAwardType::SpeedLevelUp)
    GiveSpeedUpgrade();
  else if (kind == RewardedVideoAwardType::ScalingLevelUp)
    GiveScaleUpgrade();
}

void UpgradesMenu::CheckActives() {
  const int balance = Balance();
  speedLevel = SpeedLevelNow(world());
  SetText(speedLevelText, std::to_string(speedLevel) + "/14");
  canSpeedUp = balance >= speedLevel * kPricePerLevel;
  scalingSpeedLevel = ScalingLevelNow(world());
  SetText(scalingSpeedLevelText, std::to_string(scalingSpeedLevel) + "/7");
  canScaleSpeedUp = balance >= scalingSpeedLevel * kPricePerLevel;
  SetText(scalingSpeedUpgradeCostText, std::to_string(scalingSpeedLevel * kPricePerLevel));
  SetText(speedUpgradeCostText, std::to_string(speedLevel * kPricePerLevel));

  if (speedLevel < kMaxSpeedLevel) {
    Show(speedUpgradeButton, true);
  } else {
    Show(speedUpgradeButton, false);
    Show(freeSpeedUpgradeButton, false);
  }
  if (scalingSpeedLevel < kMaxScalingLevel) {
    Show(scalingSpeedUpgradeButton, true);
  } else {
    Show(scalingSpeedUpgradeButton, false);
    Show(freeScalingSpeedUpgradeButton, false);
  }
}

void UpgradesMenu::SetFreeButtons(bool isLoaded) {
  if (!isLoaded) return;  // free buttons already shown stay shown
  SortOutPair(canSpeedUp, speedLevel < kMaxSpeedLevel, speedUpgradeButton, freeSpeedUpgradeButton);
  SortOutPair(canScaleSpeedUp, scalingSpeedLevel < kMaxScalingLevel, scalingSpeedUpgradeButton,
              freeScalingSpeedUpgradeButton);
}

void UpgradesMenu::SpeedUpgrade() {
  // At the top the button is hidden; a stray call must not take coins for nothing.
  if (speedLevel >= kMaxSpeedLevel) return;
  if (!canSpeedUp || !gM) {
    if (notEnoughMoney)
      if (auto* anim = notEnoughMoney->GetComponent<Animation>()) anim->Play();
    return;
  }
  InTransaction(Prefs(world()), [&] {
    gM->UpdateCoinCount(-speedLevel * kPricePerLevel);
    GiveSpeedUpgrade();
  });
}

void UpgradesMenu::ScalingSpeedUpgrade() {
  if (scalingSpeedLevel >= kMaxScalingLevel) return;
  if (!canScaleSpeedUp || !gM) {
    if (notEnoughMoney)
      if (auto* anim = notEnoughMoney->GetComponent<Animation>()) anim->Play();
    return;
  }
  InTransaction(Prefs(world()), [&] {
    gM->UpdateCoinCount(-scalingSpeedLevel * kPricePerLevel);
    GiveScaleUpgrade();
  });
}

void UpgradesMenu::ShowSpeedRewarded() {
  AdvertisementHelper::Instance(world()).ShowRewardedVideo(RewardedVideoAwardType::SpeedLevelUp,
                                                           *this);
}

void UpgradesMenu::ShowScalingRewarded() {
  AdvertisementHelper::Instance(world()).ShowRewardedVideo(RewardedVideoAwardType::ScalingLevelUp,
                                                           *this);
}

void UpgradesMenu::GiveSpeedUpgrade() {
  PlaySound(world(), Sound::Upgrade);
  SettingsStore& prefs = Prefs(world());
  // The bought value and the racers' copy of it are saved together.
  StoreTransaction tx(prefs);
  const int v = prefs.GetInt(keys::MaxSpedd, defaults::MaxSpeed);
  if (v < kTopSpeedValue) prefs.SetInt(keys::MaxSpedd, v + kSpeedStep);

  // Applied also at the top: a late grant re-applies the saved value, which each racer keeps
  // under "maxSpeed" for the next race.
  const int value = prefs.GetInt(keys::MaxSpedd, defaults::MaxSpeed);
  for (const Ref<GameObject>& ref : racers) {
    GameObject* racer = ref.get();
    if (!racer) continue;
    if (Racer* r = racer->GetComponent<Racer>()) r->SetMaxSpeed(value);
  }
  tx.Commit();
  CheckActives();
}

void UpgradesMenu::GiveScaleUpgrade() {
  PlaySound(world(), Sound::Upgrade);
  SettingsStore& prefs = Prefs(world());
  const int v = prefs.GetInt(keys::ScaleUpSpeed, 0);
  if (v < kTopScaleUpSpeed) prefs.SetInt(keys::ScaleUpSpeed, v + 1);

  const int level = prefs.GetInt(keys::ScaleUpSpeed, 0);
  for (const Ref<GameObject>& ref : racers) {
    GameObject* racer = ref.get();
    if (!racer) continue;
    // The player's racer takes the step; a bot also stores the level it was given.
    if (Racer* r = racer->GetComponent<Racer>()) r->SetScaleUpSpeedPlus(level);
  }
  CheckActives();
}

}  // namespace stilts
