/*
 * Ties the skin catalogue, the saved progress and the race together. Creation reads the flag, the
 * catalogue and the stored progress; the first tick then dresses the listening racers. A won race
 * steps the bar in SkinProgressionUpdate, whose sixth step draws the locked skin on offer, and the
 * popup shows that bar. A granted video comes back through GrantAward, which claims and wears the
 * drawn skin. The skin pointers held and returned here point into the shared catalogue, which
 * _allSkins keeps alive.
 */
#include "skins/skin_manager.h"

#include <algorithm>

#include "ads/advertisement_helper.h"
#include "core/saved_progress.h"
#include "core/scene_refs.h"
#include "race/racer.h"
#include "services/cloud_services_helper.h"
#include "skins/event_manager.h"
#include "skins/skin_catalog.h"
#include "skins/skin_controller.h"

namespace stilts {

void SkinManager::onCreated() {
  Singleton<SkinManager>::onCreated();
  if (!IsRegisteredInstance()) return;  // a duplicate, already on its way out
  RaceSkins::Install(world(), *this, *this);

  // Read now and listen too: the remote values may be activated before or after we exist.
  ReadWheelRewardFlag();
  Ref<SkinManager> self(this);
  CloudServicesHelper::Instance(world()).RemoteConfigReady.Add(
      [self] {
        if (self) self->IsWheelRewardEnabledLoaded();
      },
      this);

  if (assetDir.empty()) {
    world().log().Warning("SkinManager created without an asset directory: no skins to offer");
  } else {
    _allSkins = SharedSkinCatalog(assetDir);
    // The lookup searches _allSkins, so the catalogue has to be assigned first.
    defaultCharacter = GetSkinWithID(0);
  }
  _alreadyPickedSkinsId.clear();
  _skinProgression = Prefs(world()).GetInt(SKIN_PROGESSION_KEY, 0);
}

void SkinManager::ReadWheelRewardFlag() {
  _isWheelChangeEnabled = CloudServicesHelper::Instance(world()).IsWheelRewardEnabled();
  Show(wheelButton, _isWheelChangeEnabled);
}

void SkinManager::IsWheelRewardEnabledLoaded() {
  ReadWheelRewardFlag();
}

void SkinManager::FirstStart() {
  SettingsStore& prefs = Prefs(world());
  if (!prefs.HasKey(SELECTED_SKIN_KEY) && defaultCharacter) {
    // Claim comes before Select because Select ignores a skin that is still locked.
    defaultCharacter->Claim(world());
    defaultCharacter->Select(world());
  }
  const SkinItem* worn = GetSelectedSkin();
  if (!worn) return;
  // GetSelectedSkin falls back to the default for an unknown id, so differing ids reveal the
  // fallback: with 7 saved but not in the catalogue, worn has id 0. When they match, selecting
  // again raises the change event that dresses the racers.
  if (worn->GetItemProperty().Id() == prefs.GetInt(SELECTED_SKIN_KEY, 0)) {
    worn->Select(world());
  } else {
    // The saved id names no skin: dress the racers in the default without overwriting the
    // saved choice, which a later catalogue may know again.
    EventManager::ChangeSkin(world(), worn->GetSkinData());
  }
}

const SkinItem* SkinManager::GetSkinWithID(int32_t id) const {
  for (const SkinItem& s : GetAllSkins())
    if (s.GetItemProperty().Id() == id) return &s;
  return nullptr;
}

const SkinItem* SkinManager::GetSelectedSkin() const {
  const int32_t id = Prefs(world()).GetInt(SELECTED_SKIN_KEY, 0);
  if (const SkinItem* s = GetSkinWithID(id)) return s;
  if (!defaultCharacter) return nullptr;
  // Remembers the last id warned about, since this query may run often; a different missing id is
  // logged again.
  if (_reportedMissingSkinId != id) {
    _reportedMissingSkinId = id;
    world().log().Warning("SkinManager: saved skin " + std::to_string(id) +
                          " is not in the catalogue; wearing the default skin \"" +
                          defaultCharacter->GetItemProperty().Name() + "\"");
  }
  return defaultCharacter;
}

// Picks from the skins not yet handed out in this race. With three skins and five bots, the first
// three bots get different skins and the last two draw from the whole catalogue. The index is
// valid because Range leaves out its upper bound.
const SkinItem* SkinManager::GetRandomBotSkin() {
  const std::vector<SkinItem>& all = GetAllSkins();
  if (all.empty()) return nullptr;
  std::vector<const SkinItem*> fresh;
  for (const SkinItem& s : all)
    if (std::find(_alreadyPickedSkinsId.begin(), _alreadyPickedSkinsId.end(),
                  s.GetItemProperty().Id()) == _alreadyPickedSkinsId.end())
      fresh.push_back(&s);
  // Drawing among the unpicked skins is the same uniform choice as redrawing until one is
  // unpicked, but it cannot spin forever when the bots outnumber the skins.
  const SkinItem* pick;
  if (fresh.empty())
    pick = &all[world().random().Range(0, static_cast<int>(all.size()))];
  else
    pick = fresh[world().random().Range(0, static_cast<int>(fresh.size()))];
  _alreadyPickedSkinsId.push_back(pick->GetItemProperty().Id());
  return pick;
}

bool SkinManager::IsAllSkinsClaimed() const {
  for (const SkinItem& s : GetAllSkins())
    if (!s.IsClaimed(world())) return false;
  return true;
}

const SkinItem* SkinManager::GetRandomLockedSkin() {
  std::vector<const SkinItem*> locked;
  for (const SkinItem& s : GetAllSkins())
    if (!s.IsClaimed(world())) locked.push_back(&s);
  if (locked.empty()) return nullptr;
  return locked[world().random().Range(0, static_cast<int>(locked.size()))];
}

// Steps the bar by one win. A stored 4 becomes 5 in both the store and _skinProgression; a stored
// 5 becomes 6, which draws the skin and puts 0 in the store. _skinProgression stays at 6 then, so
// the popup opened afterwards shows a full bar.
void SkinManager::SkinProgressionUpdate() {
  if (!_isWheelChangeEnabled || IsAllSkinsClaimed()) return;
  SettingsStore& prefs = Prefs(world());
  const int32_t stored = prefs.GetInt(SKIN_PROGESSION_KEY, 0);
  // Only a tampered store holds more than 5; cap it so the step cannot overflow.
  const int32_t value = stored >= REQUIRED_PROGRESSION ? REQUIRED_PROGRESSION : stored + 1;
  _skinProgression = value;
  if (value >= REQUIRED_PROGRESSION) {
    _randomSelectedSkin = GetRandomLockedSkin();
    prefs.SetInt(SKIN_PROGESSION_KEY, 0);
  } else {
    prefs.SetInt(SKIN_PROGESSION_KEY, value);
  }
  prefs.Save();
}

bool SkinManager::ShowSkinPopup() {
  // The member of the same name hides the class inside this scope, hence the qualified type.
  stilts::SkinProgressionPopupController* popup = SkinProgressionPopupController.get();
  if (!popup) {
    world().log().Warning("SkinManager: no skin progression popup in this scene");
    return false;
  }
  popup->SetProgressBar(_skinProgression);
  // Tested after SetProgressBar, because a popup under a hidden parent stays inactive in the
  // hierarchy whatever its own state.
  if (!popup->gameObject().activeInHierarchy()) {
    world().log().Warning(
        "SkinManager: the skin progression popup cannot be shown (its parent "
        "is hidden)");
    return false;
  }
  return true;
}

void SkinManager::ShowClaimRewardeVideo() {
  AdvertisementHelper::Instance(world()).ShowRewardedVideo(RewardedVideoAwardType::ClaimSkin,
                                                           *this);
}

// Awards of other kinds are ignored.
void SkinManager::GrantAward(RewardedVideoAwardType kind) {
  if (kind == RewardedVideoAwardType::ClaimSkin) ClaimRandomSelectedSkin();
}

void SkinManager::ClaimRandomSelectedSkin() {
  if (!_randomSelectedSkin) {
    world().log().Warning("SkinManager: a skin claim was granted but no skin is on offer");
    return;
  }
  // Owned and worn together: a claimed skin is the one the player sees.
  StoreTransaction tx(Prefs(world()));
  // Claim has to precede Select, which checks ownership, and the popup is told only after the
  // commit.
  _randomSelectedSkin->Claim(world());
  _randomSelectedSkin->Select(world());
  tx.Commit();
  if (stilts::SkinProgressionPopupController* popup = SkinProgressionPopupController.get())
    popup->ClaimVideoWatched();
}

std::string SkinManager::HowToUnlock() const {
  if (!_isWheelChangeEnabled) return "LOCKED: NO NEW SKINS ON OFFER RIGHT NOW";
  const int stored = Prefs(world()).GetInt(keys::SkinProgression, 0);
  // A stored 0 gives 6 races and a stored 5 gives 1, worded in the singular. The clamp keeps the
  // text between 1 and 6 when the stored value is out of range.
  const int left = std::clamp(REQUIRED_PROGRESSION - stored, 1, REQUIRED_PROGRESSION);
  return "LOCKED: WIN " + std::to_string(left) + (left == 1 ? " MORE RACE" : " MORE RACES") +
         " TO UNLOCK A NEW SKIN, THEN WATCH A VIDEO TO CLAIM IT";
}

// The order matters: ShowSkinPopup opens the popup as a side effect, so it runs only once the flag
// and a remaining locked skin are confirmed.
bool SkinManager::OfferProgressionPopup() {
  return _isWheelChangeEnabled && !IsAllSkinsClaimed() && ShowSkinPopup();
}

void SkinManager::WearSelectedSkin(Racer& player) {
  const SkinItem* skin = GetSelectedSkin();
  if (skin && player.skinController) player.skinController->SetSkin(skin->GetSkinData());
}

// Dresses this bot directly; the skin change event would put the same look on every listener.
void SkinManager::WearBotSkin(Racer& bot) {
  const SkinItem* skin = GetRandomBotSkin();
  if (skin && bot.skinController) bot.skinController->SetSkin(skin->GetSkinData());
}

}  // namespace stilts
