// The player's racer: starts the race on a touch, grows its legs while the finger is held,
// drives every physics step, reacts to overhead obstacles and boost pads, and runs its own end
// of race (finish, stairs reward, menus).
#pragma once

#include <string>

#include "core/listener_list.h"
#include "platform/input.h"
#include "race/racer.h"

namespace stilts {

class SettingsStore;

class GameManager;

/// A finish block's multiplier as the screens show it, to a tenth: 1.2 → "12X", 1.25 → "12.5X".
std::string MultiplierText(float blockScale);
/// The finish block whose length along the track holds z, or nullptr.
const GameObject* FinishBlockAt(const GameManager& gm, float z);
/// The finish block nearest the line, or nullptr.
const GameObject* FirstFinishBlock(const GameManager& gm);

class PlayerScript : public Racer {
 public:
  PlayerScript();

  int place = 0;  // 1 for the first across the line; set when this racer finishes
  Ref<GameObject> coinReward;
  Ref<UiText> coinRewardCountText;
  Ref<UiText> coinRewardCoinsText;  // the coins the bonus pays, under it
  /// The place, shown the moment this racer crosses the line ("1ST!", "2ND", ...).
  Ref<UiText> placeBanner;
  static constexpr float kPlaceBannerSeconds = 2.0f;
  float boosterTorqueMultiplier = 2.0f;
  float boosterForceMultiplier = 2.0f;
  float boosterMaxSpeedMultiplier = 2.0f;
  Ref<UiInputField> playerNameField;
  float currentTorqueMultiplier = 0;
  float currentForceMultiplier = 0;
  float currentMaxSpeedMultiplier = 1.0f;
  bool isBoosted = false;
  bool isWonLevel = false;
  /// Coins a track coin pays when this racer takes it (tuning "coinValue").
  int coinValue = 1;
  /// Coins paid for track coins since the scene was built; tools count a race by the
  /// difference.
  int trackCoinsCollected = 0;
  /// Touches of overhead obstacles since the scene was built: a wall passed with none is a clean
  /// duck.
  int wallTouches = 0;
  /// Raised when the legs or the body meet an overhead wall (the moment the vibrator pulses),
  /// after the physics step; for the view's feedback, which must not write the racer.
  ListenerList<> OnWallHit;

  void ResetForRace() override;
  void onCreated() override;
  void onFirstTick() override;
  void onTick() override;
  void onPhysicsTick() override;
  void onContactEnter(const Contact& c) override;
  void onContactStay(const Contact& c) override;
  // The first stair touched after the finish pays its multiplier.
  void TouchStairs(const GameObject& stair);
  void onContactExit(const Contact& c) override;
  void onZoneEnter(Collider& other) override;

  /// The frame's press, before any physics step: starts the race unless the UI took it.
  void HandleFingerDown(const TouchSummary& touch);
  void SetName();
  void OnChangeName(const std::string& newName);
  void SetMaxSpeed(int i) override;
  void SetScaleUpSpeedPlus(int i) override;
  void ToggleBooster(bool toggle);
  /// The worn skin changed: the racer wears it (through the world's skins, if it has any).
  void EventManager_OnSkinChange();
  void ApplySelectedSkin();

  // End of race
  void CheckForMaxUpgradeReach();
  /// A finished racer at rest this long without a block touched (short of the stairs, or
  /// balanced on a wall between two) is paid the block it stands over, the first one when short
  /// of them: the end of race goes on rather than leave the player with no way out.
  static constexpr double kRestSeconds = 1.5;
  void CheckForRestOffTheBlocks();
  /// Past the line, still up on the ledge before the stairs' pit, nothing paid yet.
  bool OnFinishLedge() const;
  void StartEndGameProcess(float scaleOfTouchedStairs);
  void ActivateEndLevelMenu();
  void ActivateSkin();
  void ActivateInvoke();
  void ShowRaceAgainButton();
  void HidePlaceBanner();

 private:
  void FinishStep();
  /// The end-of-race menu of a loss, and of a win with its saved progress.
  void Lose(const std::string& levelName);
  void Win(SettingsStore& prefs, const std::string& levelName);
  void ShowPlace();
  /// A lost race's menu always has a way on: RACE AGAIN waits only while the skip offer shows.
  void KeepLossMenuUsable();
  void Growth();
  bool UiHoldsSelection() const;
  /// A press can reach this racer: a race manager, not finished, no skin panel over it.
  bool TakesPresses() const;
  bool SkinPanelOpen() const;
  double restingSince_ = -1;
};

}  // namespace stilts
