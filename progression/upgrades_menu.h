// The upgrades menu: coins buy speed levels (1..14) and scaling-speed levels (1..7); while a
// rewarded video is ready, a level the player cannot afford is offered for the video instead.
// Every upgrade is applied to all racers at once and saved, so later races start with it.
#pragma once

#include <vector>

#include "ads/award.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace stilts {

class GameManager;

class UpgradesMenu : public Behaviour, public AwardReceiver {
 public:
  static constexpr int kMaxSpeedLevel = 14;
  static constexpr int kMaxScalingLevel = 7;
  /// A level costs its own number times this many coins.
  static constexpr int kPricePerLevel = 100;

  UpgradesMenu();

  Ref<GameManager> gM;
  Ref<GameObject> speedUpgradeButton;
  Ref<GameObject> freeSpeedUpgradeButton;
  Ref<UiText> speedLevelText;
  Ref<UiText> speedUpgradeCostText;
  Ref<GameObject> scalingSpeedUpgradeButton;
  Ref<GameObject> freeScalingSpeedUpgradeButton;
  Ref<UiText> scalingSpeedLevelText;
  Ref<UiText> scalingSpeedUpgradeCostText;
  int speedLevel = 1;
  int scalingSpeedLevel = 1;
  /// Every racer of the scene (each carries a Racer: the player's or a bot).
  std::vector<Ref<GameObject>> racers;
  bool canScaleSpeedUp = false;
  bool canSpeedUp = false;
  /// Carries an Animation, played when a buy button is pressed without enough coins.
  Ref<GameObject> notEnoughMoney;

  /// Finds the race manager (it is created before the menu) and follows the wallet's balance
  /// and the ad service's readiness reports for as long as the menu exists.
  void onCreated() override;
  void onActivated() override;
  /// Hides both free buttons: they only appear through SetFreeButtons(true).
  void onFirstTick() override;

  // Button actions
  void SpeedUpgrade();
  void ScalingSpeedUpgrade();
  void ShowSpeedRewarded();
  void ShowScalingRewarded();

  /// Recomputes levels, prices, affordability, texts and the buy buttons from the saved values
  /// and the wallet's balance (none without a race manager). Never shows a free button.
  void CheckActives();
  /// The ad service's once-a-second readiness report: with true, each upgrade below its top
  /// shows exactly one of buy (affordable) or free (not); false changes nothing.
  void SetFreeButtons(bool isLoaded);
  /// A readiness report: SetFreeButtons with it, unless a video is ready during a race.
  void VideoReadinessChanged(bool loaded);
  /// One level without charging (after payment, or for a watched video). At the top level it
  /// only applies the saved value to the racers again.
  void GiveSpeedUpgrade();
  void GiveScaleUpgrade();
  /// The videos this menu asks for: one speed or one scaling level.
  void GrantAward(RewardedVideoAwardType kind) override;

 private:
  int Balance() const;
};

}  // namespace stilts
