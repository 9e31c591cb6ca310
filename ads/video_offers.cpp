#include "ads/video_offers.h"

#include "ads/advertisement_helper.h"

namespace stilts {

VideoOffers::VideoOffers() {
  Expose("HideToast", &VideoOffers::HideToast);
}

void VideoOffers::onFirstTick() {
  AdvertisementHelper::Instance(world()).OnRewardedVideoUnavailable.Add([this] { ShowToast(); },
                                                                        this);
}

void VideoOffers::onTick() {
  GameObject* skip = skipLevelButton.get();
  if (!skip) return;
  Transform* menu = skip->transform().parent();
  bool menuShown = !menu || menu->gameObject().activeInHierarchy();
  if (!menuShown) {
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

void VideoOffers::ShowToast() {
  if (toastText) toastText->text = kNoVideoText;
  if (toast) toast->SetActive(true);
  CancelInvoke("HideToast");
  Invoke("HideToast", kToastSeconds);
}

void VideoOffers::HideToast() {
  if (toast) toast->SetActive(false);
}

}  // namespace stilts
