// The rewarded-video side of the scene: the ad configuration file, the simulated networks it
// sets up, and the small behaviour that keeps video offers honest (the skip-level offer only
// while a video is ready, a short notice when a pressed offer finds no video after all).
#pragma once

#include <string>

#include "ads/ad_service_config.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "sdk/ads/simulated_ad_networks.h"

namespace stilts {

struct AdsSetup {
  AdServiceConfig adUnits;
  SimulatedAdsConfig networks;
};

/// Reads an ad configuration file (assets/ads.json or --ads FILE); throws DataError naming the
/// file and the JSON path of a bad, missing or unknown value.
AdsSetup LoadAdsConfig(const std::string& file);

/// Installs the ad unit ids and both simulated networks, seeded from the game's seed.
void InstallAds(World& world, const AdsSetup& setup, uint64_t seed);

class VideoOffers : public Behaviour {
 public:
  static constexpr const char* kNoVideoText = "No video right now, try again later";
  static constexpr float kToastSeconds = 2.5f;

  VideoOffers();

  /// Offers the game arranges by itself; hidden here while no video is ready.
  Ref<GameObject> skipLevelButton;
  Ref<GameObject> toast;
  Ref<UiText> toastText;

  void onFirstTick() override;
  void onTick() override;
  void ShowToast();
  void HideToast();

 private:
  bool skipWanted_ = false;  // the end-of-race menu asked for the skip offer
};

/// Builds the notice and the offers behaviour in the game scene.
VideoOffers& BuildVideoOffers(World& world, GameObject& skipLevelButton);

}  // namespace stilts
