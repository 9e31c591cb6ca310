// The ad service: rewarded videos on request from the primary network, with the fallback
// network and interstitial substitutes behind it, and the award each granted reward brings.
#pragma once

#include <concepts>
#include <string>
#include <vector>

#include "ads/ad_service_config.h"
#include "ads/award.h"
#include "ads/rewarded_video_award_type.h"
#include "core/listener_list.h"
#include "core/singleton.h"
#include "platform/fallback_ad_network.h"

namespace stilts {

class PrimaryAdNetwork;

class AdvertisementHelper : public Singleton<AdvertisementHelper>, public FallbackAdsListener {
 public:
  static constexpr const char* kClassName = "AdvertisementHelper";
  static constexpr const char* FallbackRewardedAdUnit = "rewardedVideo";
  static constexpr const char* FallbackInterstitialAdUnit = "video";
  static constexpr int RewardedRequestLimit = 6;
  static constexpr int InterstitialRequestLimit = 6;
  static constexpr float RewardedWaitInterval = 1.0f;
  static constexpr float MaxRewardedWaitTime = 20.0f;

  AdvertisementHelper();
  ~AdvertisementHelper() override;

  // Configuration, read from the world's AdServiceConfig when the component is created.
  std::string rewardedVideoAdUnitAndroid;
  std::string interstitialAdUnitAndroid;
  std::string interstitialAdUnitiOS;
  std::string FallbackGameIdAndroid;

  int rewardedRequestCount = 0;
  int interstitialRequestCount = 0;

  // Notification events; the bool is true when the fallback network is the source.
  ListenerList<const std::string&, bool> OnInterstitialAdLoaded;
  ListenerList<const std::string&, bool, const std::string&> OnInterstitialAdFailed;
  ListenerList<const std::string&, bool> OnInterstitialAdShown;
  ListenerList<const std::string&, bool> OnInterstitialAdClicked;
  ListenerList<const std::string&, bool> OnInterstitialAdDismissed;
  ListenerList<const std::string&, bool> OnRewardedVideoLoaded;
  ListenerList<const std::string&, bool, const std::string&> OnRewardedVideoLoadFailed;
  ListenerList<const std::string&, bool> OnRewardedVideoShown;
  ListenerList<const std::string&, bool, const std::string&> OnRewardedVideoFailedToPlay;
  ListenerList<const std::string&, bool> OnRewardedVideoClosed;
  ListenerList<const std::string&, bool, const std::string&, float> OnRewardedVideoRewardReceived;
  ListenerList<const std::string&, bool> OnRewardedVideoClicked;
  ListenerList<const std::string&> OnFallbackRewardedAdSkipped;
  ListenerList<const std::string&> OnFallbackAdError;
  /// A show request that no network could serve: the menus tell the player.
  ListenerList<> OnRewardedVideoUnavailable;
  /// Every award granted, after it was applied (tools count them).
  ListenerList<RewardedVideoAwardType> OnAwardGranted;
  /// Once a second: whether a rewarded video of the primary network is loaded, for the buttons
  /// that offer one. Kept by the world, so that screens can listen before the service exists.
  static ListenerList<bool>& OnRewardedButtonRefresh(World& world);

  void onCreated() override;
  /// Starts the service: report handlers, the button refresher, the primary network.
  void onFirstTick() override;
  /// Leaves the primary network's reports; the refresher and the fallback listener stay.
  void onDeactivated() override;

  /// Starts a rewarded video whose reward grants `awardType` to `receiver`; returns the
  /// request's id at once. The award, if any, arrives later through the reward dispatch. A new
  /// request replaces one still waiting for its report.
  template <class R>
  requires std::derived_from<R, Behaviour> && std::derived_from<R, AwardReceiver> uint64_t
  ShowRewardedVideo(RewardedVideoAwardType awardType, R& receiver) {
    return Request(awardType, Ref<Behaviour>(&receiver), &receiver);
  }
  /// The same with no receiver: the award is reported (OnAwardGranted, analytics) and nothing
  /// is applied.
  uint64_t ShowRewardedVideo(RewardedVideoAwardType awardType) {
    return Request(awardType, {}, nullptr);
  }
  /// A rewarded video of the primary network is loaded.
  bool IsRewardedAdLoaded() const { return _isRewardedLoaded; }
  bool IsInitializationFinished() const { return isInitializationFinished_; }
  /// The kind of the last request, granted or not.
  RewardedVideoAwardType latestAwardType() const { return latest_.kind; }
  /// The request waiting for its reward report, id 0 when none is.
  const AwardRequest& pendingRequest() const { return pending_; }

  /// The primary network came up.
  void AdNetworkInitialized();
  void RequestRewardedAd();
  void RequestInterstitialAd();
  void RequestFallbackAds();
  void ShowRewardedVideoFallback();
  void ShowFallbackInterstitialAd();
  /// Grants the waiting request to its receiver and reports it, once: with no request waiting
  /// (a second report of the same reward) nothing is granted. std::out_of_range (nothing
  /// granted) outside the seven kinds.
  void RewardReceived();
  /// The once-a-second readiness refresher (called by name, "SetRewardedButton").
  void SetRewardedButton();

  // Primary network reports
  void AdNetworkRewardedVideoLoaded(const std::string& adUnitId);
  void AdNetworkRewardedVideoFailedToLoad(const std::string& adUnitId, const std::string& error);
  void AdNetworkRewardedVideoFailedToPlay(const std::string& adUnitId, const std::string& error);
  void AdNetworkRewardedVideoReceivedReward(const std::string& adUnitId, const std::string& label,
                                            float amount);
  void AdNetworkRewardedVideoClosed(const std::string& adUnitId);
  void AdNetworkRewardedVideoClicked(const std::string& adUnitId);
  void AdNetworkInterstitialLoaded(const std::string& adUnitId);
  void AdNetworkInterstitialFailed(const std::string& adUnitId, const std::string& error);
  void AdNetworkInterstitialDismissed(const std::string& adUnit);
  void AdNetworkInterstitialShown(const std::string& adUnit);
  void AdNetworkInterstitialClicked(const std::string& adUnit);

  // Fallback network listener
  void OnFallbackAdsReady(const std::string& placementId) override;
  void OnFallbackAdsDidError(const std::string& message) override;
  void OnFallbackAdsDidStart(const std::string& placementId) override;
  void OnFallbackAdsDidFinish(const std::string& placementId, FallbackShowResult result) override;

 private:
  PrimaryAdNetwork* Primary() const;
  FallbackAdNetwork* Fallback() const;
  Routine StartLoadingAdUnits();
  Routine RequestRewardedAdHelper();
  Routine RequestInterstitialAdHelper();
  void FallbackInterstitialAdFinished(FallbackShowResult result);
  void FallbackRewardedAdFinished(FallbackShowResult result);

  uint64_t Request(RewardedVideoAwardType kind, Ref<Behaviour> owner, AwardReceiver* to);

  bool _isRewardedLoaded = false;
  bool isInitializationFinished_ = false;
  AwardRequest pending_;  // id 0: nothing waits for a report
  AwardRequest latest_;
  uint64_t nextRequestId_ = 1;
  int subscription_ = 0;
};

}  // namespace stilts
