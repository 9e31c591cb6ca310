// The skin service: the catalogue, which skins the player owns and wears, the six-win skin
// progression, and the bots' skins for each race.
//
// The game scene holds the one SkinManager, built with the asset directory
// (AddComponent<SkinManager>(assetDir), or AddComponentWith to set wheelButton and the popup too,
// so that creation already sees them). One made by Instance() elsewhere has no catalogue: every
// query then answers "none" and every operation does nothing.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ads/award.h"
#include "core/saved_progress.h"
#include "core/singleton.h"
#include "race/race_skins.h"
#include "skins/skin_item.h"
#include "skins/skin_progression_popup_controller.h"

namespace stilts {

class SkinManager : public Singleton<SkinManager>, public AwardReceiver, public RaceSkins {
 public:
  static constexpr const char* kClassName = "SkinManager";
  static constexpr std::string_view SELECTED_SKIN_KEY = keys::SelectedSkin;
  static constexpr std::string_view SKIN_PROGESSION_KEY = keys::SkinProgression;
  static constexpr int REQUIRED_PROGRESSION = 6;

  explicit SkinManager(std::string assetDir = {}) : assetDir(std::move(assetDir)) {}

  // Scene values
  /// Root of the data files; the catalogue is read from <assetDir>/Skins/ at creation.
  std::string assetDir;
  Ref<stilts::SkinProgressionPopupController> SkinProgressionPopupController;
  /// The control that leads to the skins; shown exactly while the wheel-reward flag is on.
  Ref<GameObject> wheelButton;

  // State
  /// The skin owned and worn at first launch: the catalogue's id 0.
  const SkinItem* defaultCharacter = nullptr;
  /// Shared by every world of the process (skins/skin_catalog.h); null without a catalogue.
  std::shared_ptr<const std::vector<SkinItem>> _allSkins;
  /// Ids handed to bots since the current race was prepared.
  std::vector<int32_t> _alreadyPickedSkinsId;
  /// What the popup shows: the stored value (0..5) after creation, then 1..6 after each win.
  int32_t _skinProgression = 0;
  const SkinItem* _randomSelectedSkin = nullptr;
  /// Local copy of the remote flag "wheelreward_enabled".
  bool _isWheelChangeEnabled = false;
  /// True while the skin panel is open (the player's racer ignores touches then).
  bool _IsPopUpActive = false;

  void onCreated() override;
  void onFirstTick() override { FirstStart(); }

  const std::vector<SkinItem>& GetAllSkins() const {
    static const std::vector<SkinItem> kNone;
    return _allSkins ? *_allSkins : kNone;
  }
  /// The worn skin. A stored id that names no skin gives the default skin (logged once; the
  /// store keeps the id until the player selects). Null only without a catalogue.
  const SkinItem* GetSelectedSkin() const;
  /// First skin with this id in catalogue order, or null.
  const SkinItem* GetSkinWithID(int32_t id) const;
  /// A skin for one bot, none handed out before in this race while any remain; once every skin
  /// has been handed out, bots share. Null only without a catalogue.
  const SkinItem* GetRandomBotSkin();
  /// Forgets the bots' skins of the last race (called first in each race preparation).
  void NewLevelStarted() override { _alreadyPickedSkinsId.clear(); }
  /// True when every skin is claimed (also for an empty catalogue).
  bool IsAllSkinsClaimed() const;
  /// A uniformly drawn skin that is not claimed, or null when every skin is.
  const SkinItem* GetRandomLockedSkin();
  /// A won race: one step of the bar; the sixth draws a locked skin and starts the bar afresh.
  /// Does nothing while the flag is off or every skin is owned.
  void SkinProgressionUpdate() override;
  /// Opens the progression popup on the current value. False when there is no popup to open (or
  /// it could not be shown): the caller then continues the end of race itself, so a won race
  /// never stalls on a missing popup.
  bool ShowSkinPopup();
  /// Asks the ad service for a rewarded video that claims the drawn skin.
  void ShowClaimRewardeVideo();
  /// The claim video was granted: claims and wears the drawn skin and tells the popup.
  void ClaimRandomSelectedSkin();
  /// The claim video paid out.
  void GrantAward(RewardedVideoAwardType kind) override;
  const SkinItem* RandomSelectedSkin() const { return _randomSelectedSkin; }
  // The race's view of the skins (race/race_skins.h).
  bool PanelOpen() const override { return _IsPopUpActive; }
  /// With the flag on and a skin still to win, opens the progression popup.
  bool OfferProgressionPopup() override;
  void WearSelectedSkin(Racer& player) override;
  void WearBotSkin(Racer& bot) override;
  /// How a locked skin is won, in the player's words, from the flag and the wins still needed.
  std::string HowToUnlock() const;
  /// Listener of the remote-config-ready notification: takes the fresh flag value.
  void IsWheelRewardEnabledLoaded();
  /// First tick: claims and wears the default skin on first launch, then puts the worn skin on
  /// every listening racer.
  void FirstStart();

 private:
  void ReadWheelRewardFlag();
  mutable std::optional<int32_t> _reportedMissingSkinId;
};

}  // namespace stilts
