#include "progression/chests.h"

#include <string>

#include "ads/advertisement_helper.h"
#include "core/saved_progress.h"
#include "core/scene_refs.h"
#include "platform/audio.h"
#include "platform/haptics.h"
#include "platform/render.h"
#include "race/game_manager.h"

namespace stilts {

// ---------------------------------------------------------------------------------------------
// The room

ChestsScript::ChestsScript() {
  Expose("ActivateChests", &ChestsScript::ActivateChests);
}

bool ChestsScript::IsValid(std::string* why) const {
  if (chests.empty()) {
    if (why) *why = "chest room '" + gameObject().name() + "' has no chests";
    return false;
  }
  for (const Ref<GameObject>& chest : chests) {
    if (!chest) {
      if (why) *why = "chest room '" + gameObject().name() + "': an entry of chests is not set";
      return false;
    }
  }
  return true;
}

void ChestsScript::onActivated() {
  gM = FindTagged<GameManager>(world(), "GameManager");
  if (gM) Show(gM->closeChestMenu, false);
  activatedChestsNumber = 0;
  for (const Ref<GameObject>& chest : chests) Show(chest, false);
  // A reveal still running from a previous visit would double the pace and run off the list.
  CancelInvoke("ActivateChests");
  if (!chests.empty()) Invoke("ActivateChests", 0.0f);  // after this hook, not inside it
  if (gM) {
    Show(gM->chestNoThanks, false);
    Show(gM->closeChestMenu, false);
    Show(gM->chestNextButton, false);
  }
}

void ChestsScript::ActivateChests() {
  const int count = static_cast<int>(chests.size());
  if (activatedChestsNumber >= count) return;
  Show(chests[activatedChestsNumber], true);  // the chest closes itself as it appears
  ++activatedChestsNumber;
  if (activatedChestsNumber < count) Invoke("ActivateChests", kRevealInterval);
}

bool ChestsScript::AllOpened() const {
  if (activatedChestsNumber < static_cast<int>(chests.size())) return false;
  for (const Ref<GameObject>& c : chests)
    if (const auto* chest = c ? c->GetComponent<ChestScript>() : nullptr;
        !chest || !chest->rewardGived)
      return false;
  return true;
}

void ChestsScript::onTick() {
  if (!gM || world().paused()) return;  // a video plays over the room
  if (IsShown(gM->closeChestMenu) || IsShown(gM->chestNextButton) || IsShown(gM->chestNoThanks))
    return;
  if (gM->keyCount <= 0 || AllOpened()) Show(gM->chestNextButton, true);
}

// ---------------------------------------------------------------------------------------------
// One chest

ChestScript::ChestScript() {
  Expose("GetRewardFromChest", &ChestScript::GetRewardFromChest);
}

void ChestScript::onActivated() {
  gM = FindTagged<GameManager>(world(), "GameManager");
  rewardGived = false;
  if (auto* anim = gameObject().GetComponent<Animation>()) anim->Play("ChestClosed");
}

void ChestScript::GetRewardFromChest() {
  if (rewardGived || !gM || gM->keyCount <= 0) return;
  rewardCoinCount = world().random().Range(1, 10);  // 1..9
  const int coins = rewardCoinCount * kCoinsPerUnit;
  SetText(rewardText, std::to_string(coins));
  // The coins and the key they cost are saved together: a kill between them would pay twice.
  StoreTransaction tx(Prefs(world()));
  gM->UpdateCoinCount(coins);
  gM->UpdateKeyCount(-1);
  tx.Commit();
  if (auto* anim = gameObject().GetComponent<Animation>()) anim->Play("RewardFromChest");
  PlaySound(world(), Sound::ChestOpen);
  Vibrate(world(), Haptic::ChestOpen);
  rewardGived = true;
  if (gM->keyCount != 0) return;

  // Out of keys: offer three more once per visit while a video is ready, else let them leave.
  if (AdvertisementHelper::Instance(world()).IsRewardedAdLoaded() && !gM->keysGived) {
    Show(gM->closeChestMenu, true);
    Show(gM->chestNextButton, false);
    gM->keysGived = true;
    gM->StartCountdownForNoThanks();
  } else {
    Show(gM->closeChestMenu, false);
    Show(gM->chestNextButton, true);
  }
}

}  // namespace stilts
