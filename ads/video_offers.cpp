/*
 * Matches the skip button and a short notice to the state of the ad service. onFirstTick listens
 * for shows that find no ad or close unpaid, while onTick polls readiness each frame. skipWanted_
 * remembers that the button was hidden here and may come back.
 */
#include "ads/video_offers.h"

#include "ads/advertisement_helper.h"

namespace stilts {

VideoOffers::VideoOffers() {
  Expose("HideToast", &VideoOffers::HideToast);
}

void VideoOffers::onFirstTick() {
  AdvertisementHelper& ads = AdvertisementHelper::Instance(world());
  ads.OnRewardedVideoUnavailable.Add([this] { ShowToast(); }, this);
  // A video that ran to its end has granted its request before it closes.
  ads.OnRewardedVideoClosed.Add(
      [this](const std::string&, bool) {
        if (AdvertisementHelper::Instance(world()).pendingRequest().id != 0)
          ShowToast(kClosedEarlyText);
      },
      this);
}

void VideoOffers::onTick() {
  GameObject* skip = skipLevelButton.get();
  if (!skip) return;
  Transform* menu = skip->transform().parent();
  bool menuShown = !menu || menu->gameObject().activeInHierarchy();
  if (!menuShown) {
    // Closing the menu drops the offer, so readiness alone can't revive it.
    skipWanted_ = false;
    return;
  }
  bool ready = AdvertisementHelper::Instance(world()).IsRewardedAdLoaded();
  if (skip->activeSelf() && !ready) {
    skipWanted_ = true;
    skip->SetActive(false);
  } else if (skipWanted_ && ready) {
    skipWanted_ = false;
    skip->SetActive(true);
  }
}

void VideoOffers::ShowToast(const char* text) {
  if (toastText) toastText->text = text;
  if (toast) toast->SetActive(true);
  // Without this, the timer of a toast shown at 0 s would hide one shown at 2 s already at 2.5 s
  // instead of 4.5 s.
  CancelInvoke("HideToast");
  Invoke("HideToast", kToastSeconds);
}

void VideoOffers::HideToast() {
  if (toast) toast->SetActive(false);
}

}  // namespace stilts
