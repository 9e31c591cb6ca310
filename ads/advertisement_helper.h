// The ad service: rewarded videos on request, and the award they grant.
#pragma once

#include "ads/rewarded_video_award_type.h"
#include "core/singleton.h"

namespace stilts {

class AdvertisementHelper : public Singleton<AdvertisementHelper> {
 public:
  static constexpr const char* kClassName = "AdvertisementHelper";

  /// Starts a rewarded video whose reward grants `awardType`; returns at once. The award, if
  /// any, arrives later through the reward dispatch.
  void ShowRewardedVideo(RewardedVideoAwardType awardType);
  /// A rewarded video is loaded and ready to show.
  bool IsRewardedAdLoaded() const { return _isRewardedLoaded; }
  RewardedVideoAwardType latestAwardType() const { return latestAwardType_; }

 private:
  void ShowRewardedVideoFallback();
  bool _isRewardedLoaded = false;
  RewardedVideoAwardType latestAwardType_ = RewardedVideoAwardType::Coins300;
};

}  // namespace stilts
