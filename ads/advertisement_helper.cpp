#include "ads/advertisement_helper.h"

#include <stdexcept>

namespace stilts {

std::string_view ToString(RewardedVideoAwardType kind) {
  switch (kind) {
    case RewardedVideoAwardType::Coins300:
      return "Coins300";
    case RewardedVideoAwardType::LevelPass:
      return "LevelPass";
    case RewardedVideoAwardType::X2:
      return "X2";
    case RewardedVideoAwardType::Keys3:
      return "Keys3";
    case RewardedVideoAwardType::SpeedLevelUp:
      return "SpeedLevelUp";
    case RewardedVideoAwardType::ScalingLevelUp:
      return "ScalingLevelUp";
    case RewardedVideoAwardType::ClaimSkin:
      return "ClaimSkin";
  }
  throw std::out_of_range("award kind " + std::to_string(static_cast<int32_t>(kind)) +
                          " is not one of the seven rewarded video awards");
}

void AdvertisementHelper::ShowRewardedVideo(RewardedVideoAwardType awardType) {
  latestAwardType_ = awardType;
  // No ad network is wired into this build yet, so the primary network never initialises.
  ShowRewardedVideoFallback();
}

void AdvertisementHelper::ShowRewardedVideoFallback() {
  world().log().Info(">>Interstitial fallback from rewarded can't be shown.");
}

}  // namespace stilts
