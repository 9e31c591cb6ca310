// The primary ad network (a mediation SDK): rewarded videos and interstitials for the app's ad
// units, with load and show reports and impression reports.
//
// Reports reach their handlers on the main thread, between frames. Impression reports are the
// exception: they arrive on the network's own thread (see AddImpressionListener).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ad_impressions.h"

namespace stilts {

/// The handlers the network calls; leave a handler empty to ignore that report.
struct PrimaryAdNetworkHandlers {
  using Unit = std::function<void(const std::string& adUnitId)>;
  using UnitError = std::function<void(const std::string& adUnitId, const std::string& error)>;
  Unit interstitialLoaded;
  UnitError interstitialFailed;
  Unit interstitialShown, interstitialClicked, interstitialDismissed;
  Unit rewardedVideoLoaded;
  UnitError rewardedVideoFailedToLoad;
  Unit rewardedVideoShown;
  UnitError rewardedVideoFailedToPlay;
  Unit rewardedVideoClosed;
  std::function<void(const std::string& adUnitId, const std::string& label, float amount)>
      rewardedVideoReceivedReward;
  Unit rewardedVideoClicked;
};

class PrimaryAdNetwork {
 public:
  using ImpressionListener =
      std::function<void(const std::string& adUnitId, const ImpressionData& impression)>;

  virtual ~PrimaryAdNetwork() = default;

  /// Installs the report handlers; returns a token for Unsubscribe.
  virtual int Subscribe(PrimaryAdNetworkHandlers handlers) = 0;
  virtual void Unsubscribe(int token) = 0;

  /// The initialised notification (its text carries nothing the game uses).
  virtual void AddInitializedListener(std::function<void(const std::string&)> listener) = 0;
  virtual void RemoveAllInitializedListeners() = 0;
  /// Starts the network; any one of the app's ad unit ids identifies the app.
  virtual void InitializeWithAdUnit(const std::string& anyAdUnitId) = 0;
  virtual bool IsInitialized() const = 0;

  virtual void LoadRewardedVideoPluginsForAdUnits(const std::vector<std::string>& adUnitIds) = 0;
  /// Asks for a rewarded video; a loaded or failed-to-load report follows.
  virtual void RequestRewardedVideo(const std::string& adUnitId) = 0;
  /// Shows the loaded video; with nothing loaded the network reports failed-to-play.
  virtual void ShowRewardedVideo(const std::string& adUnitId) = 0;

  virtual bool IsInterstitialReady(const std::string& adUnitId) const = 0;
  virtual void RequestInterstitialAd(const std::string& adUnitId, const std::string& keywords,
                                     const std::string& userDataKeywords) = 0;
  virtual void ShowInterstitialAd(const std::string& adUnitId) = 0;

  /// The impression-tracked event. Listeners run on the network's thread, not the main thread:
  /// they must not touch the scene and should post their work to the main thread.
  virtual int AddImpressionListener(ImpressionListener listener) = 0;
  virtual void RemoveImpressionListener(int token) = 0;
};

}  // namespace stilts
