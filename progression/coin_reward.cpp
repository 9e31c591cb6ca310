/*
 * Opening the popup picks either the video offer with a delayed decline button or plain continue.
 * Accepting the offer hands the video request to the race manager, which pays the coins. A
 * listener added at creation only rewrites the coins line once the award is granted.
 */
#include "progression/coin_reward.h"

#include "ads/advertisement_helper.h"
#include "core/scene_refs.h"
#include "race/game_manager.h"
#include "race/race_state.h"

namespace stilts {

CoinReward::CoinReward() {
  // Invoke and CancelInvoke below find the method by this exact string.
  Expose("ShowNoThanksButton", &CoinReward::ShowNoThanksButton);
  Expose("Get2X", &CoinReward::Get2X);
}

void CoinReward::onCreated() {
  Ref<CoinReward> self(this);
  AdvertisementHelper::Instance(world()).OnAwardGranted.Add(
      [self](RewardedVideoAwardType kind) {
        CoinReward* r = self.get();
        if (!r || kind != RewardedVideoAwardType::X2) return;
        // With a lastReward of 120 the line reads "+240 COINS".
        if (RaceState* race = RaceState::Of(r->world()))
          SetText(r->coinsText, "+" + std::to_string(2 * race->lastReward) + " COINS");
      },
      this);
}

void CoinReward::onActivated() {
  CancelInvoke("ShowNoThanksButton");  // left over from an earlier opening, if any
  Show(_noThanks, false);
  if (AdvertisementHelper::Instance(world()).IsRewardedAdLoaded()) {
    Show(_2xButton, true);
    Show(nextButton, false);
    Invoke("ShowNoThanksButton", kNoThanksDelay);
  } else {
    Show(_2xButton, false);
    Show(nextButton, true);
  }
}

void CoinReward::ShowNoThanksButton() {
  Show(_noThanks, true);
}

void CoinReward::Get2X() {
  // A tap within the three seconds would otherwise let the decline button appear beside continue.
  CancelInvoke();
  Show(_noThanks, false);
  // The race manager knows the stairs reward that the video doubles.
  AdvertisementHelper& ads = AdvertisementHelper::Instance(world());
  if (Ref<GameManager> gm = FindTagged<GameManager>(world(), "GameManager"))
    ads.ShowRewardedVideo(RewardedVideoAwardType::X2, *gm);
  else
    ads.ShowRewardedVideo(RewardedVideoAwardType::X2);
  Show(_2xButton, false);
  Show(nextButton, true);
}

}  // namespace stilts
