// The ad service: rewarded videos on request from the primary network, with the fallback
// network and interstitial substitutes behind it, and the award each granted reward brings.
#pragma once

#include <string>
#include <vector>

#include "ads/ad_service_config.h"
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

  void onCreated() override;
  /// Starts the service: report handlers, the button refresher, the primary network.
  void onFirstTick() override;
  /// Leaves the primary network's reports; the refresher and the fallback listener stay.
  void onDeactivated() override;

  /// Starts a rewarded video whose reward grants `awardType`; returns at once. The award, if
  /// any, arrives later through the reward dispatch.
  void ShowRewardedVideo(RewardedVideoAwardType awardType);
  /// A rewarded video of the primary network is loaded.
  bool IsRewardedAdLoaded() const { return _isRewardedLoaded; }
  bool IsInitializationFinished() const { return isInitializationFinished_; }
  RewardedVideoAwardType latestAwardType() const { return latestAwardType_; }

  /// The primary network came up.
  void AdNetworkInitialized();
  void RequestRewardedAd();
  void RequestInterstitialAd();
  void RequestFallbackAds();
  void ShowRewardedVideoFallback();
  void ShowFallbackInterstitialAd();
  /// Grants `latestAwardType` and reports it; std::out_of_range (nothing granted) outside the
  /// seven kinds.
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

  bool _isRewardedLoaded = false;
  bool isInitializationFinished_ = false;
  RewardedVideoAwardType latestAwardType_ = RewardedVideoAwardType::Coins300;
  int subscription_ = 0;
};

}  // namespace stilts
