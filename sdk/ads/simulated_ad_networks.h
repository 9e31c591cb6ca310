// Local simulations of the two ad networks: initialisation delay, fill rate and load latency,
// video length, viewer behaviour and impressions, all from one configuration and a seed.
//
// Everything the networks report is timed on the world's unscaled virtual clock and delivered
// on the main thread; impressions go to their listeners on a worker thread, as a real network
// delivers them. A shown video is a full-screen overlay in the UI model that pauses the world
// while it plays: in a window the player watches it or closes it, headless the configured
// viewer does.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/fallback_ad_network.h"
#include "platform/primary_ad_network.h"
#include "platform/ui.h"

namespace stilts {

/// How one ad format behaves.
struct SimulatedAdFormat {
  /// Share of loads that get an ad, 0..1.
  float fillRate = 1;
  /// A load answers after a uniform time in [loadSecondsMin, loadSecondsMax].
  float loadSecondsMin = 0.5f, loadSecondsMax = 1.5f;
  float videoSeconds = 15;
  /// Share of shows of a loaded ad that fail to play, 0..1.
  float playFailRate = 0;
};

struct SimulatedAdsConfig {
  float primaryInitSeconds = 1;
  bool primaryInitSucceeds = true;
  SimulatedAdFormat primaryRewarded, primaryInterstitial;
  std::string rewardLabel = "coins";
  float rewardAmount = 1;

  float fallbackInitSeconds = 1;
  SimulatedAdFormat fallbackRewarded, fallbackInterstitial;
  /// A placement loads again by itself after it has been shown.
  bool fallbackReloadAfterShow = true;

  /// Headless viewer: share of videos closed before their end (at a uniform moment of the
  /// video); the rest are watched to the end. In a window the player decides.
  float closeEarlyRate = 0;

  // Impression payload values.
  std::string currency = "USD";
  std::string country = "US";
  std::string precision = "estimated";
  float revenueMin = 0.002f, revenueMax = 0.02f;
};

/// The clock, the viewer and the video screen both networks share.
class AdSimulation {
 public:
  AdSimulation(World& world, SimulatedAdsConfig config, uint64_t seed);
  ~AdSimulation();

  World& world() const { return *world_; }
  const SimulatedAdsConfig& config() const { return config_; }
  /// Whether the device can reach the networks (a browser's connection); online unless set.
  /// While offline every load reports no fill and nothing counts as loaded.
  void SetOnline(std::function<bool()> online) { online_ = std::move(online); }
  bool Online() const { return !online_ || online_(); }
  Random& random() { return random_; }
  double Now() const { return world_->time().unscaledTime; }
  /// Runs `fn` on the main thread once `seconds` of unscaled time have passed.
  void After(double seconds, std::function<void()> fn);
  /// Runs what is due (every frame, from the clock behaviour).
  void Pump();

  /// Plays a video on the full-screen overlay; `onEnd(true)` when it ran to its end,
  /// `onEnd(false)` when it was closed early. False (and nothing shown) while another plays.
  bool Play(const std::string& title, float seconds, std::function<void(bool completed)> onEnd);
  bool IsPlaying() const { return playing_; }
  /// The overlay's close control: ends the video early.
  void CloseVideo();
  /// Seconds left of the playing video.
  float SecondsLeft() const;
  /// The overlay's root object (built on first use), for tests and tools.
  GameObject* overlay() const { return overlay_.get(); }
  Ref<GameObject> closeButton() const { return closeButton_; }

 private:
  struct Event {
    double due;
    uint64_t order;
    std::function<void()> fn;
  };
  void BuildOverlay();
  void EndVideo(bool completed);
  void RefreshOverlay();

  World* world_;
  SimulatedAdsConfig config_;
  Random random_;
  std::vector<Event> events_;
  uint64_t nextOrder_ = 0;

  bool playing_ = false;
  bool pausedBefore_ = false;
  double startedAt_ = 0, endsAt_ = 0, viewerClosesAt_ = -1;
  int shownSeconds_ = -1;
  std::function<void(bool)> onEnd_;
  std::function<bool()> online_;
  Ref<GameObject> overlay_, closeButton_, picture_;
  Ref<UiText> title_, countdown_;
};

class SimulatedPrimaryAdNetwork final : public PrimaryAdNetwork {
 public:
  static constexpr const char* kNetworkName = "LocalMediation";
  explicit SimulatedPrimaryAdNetwork(AdSimulation& sim) : sim_(&sim) {}

  int Subscribe(PrimaryAdNetworkHandlers handlers) override;
  void Unsubscribe(int token) override;
  void AddInitializedListener(std::function<void(const std::string&)> listener) override;
  void RemoveAllInitializedListeners() override { initListeners_.clear(); }
  void InitializeWithAdUnit(const std::string& anyAdUnitId) override;
  bool IsInitialized() const override { return initialized_; }
  void LoadRewardedVideoPluginsForAdUnits(const std::vector<std::string>& adUnitIds) override;
  void RequestRewardedVideo(const std::string& adUnitId) override;
  void ShowRewardedVideo(const std::string& adUnitId) override;
  bool IsInterstitialReady(const std::string& adUnitId) const override;
  void RequestInterstitialAd(const std::string& adUnitId, const std::string& keywords,
                             const std::string& userDataKeywords) override;
  void ShowInterstitialAd(const std::string& adUnitId) override;
  int AddImpressionListener(ImpressionListener listener) override;
  void RemoveImpressionListener(int token) override;

  // For tests and tools.
  int rewardedRequests() const { return rewardedRequests_; }
  int interstitialRequests() const { return interstitialRequests_; }
  bool IsRewardedLoaded(const std::string& adUnitId) const;
  const std::vector<std::string>& preparedAdUnits() const { return prepared_; }

 private:
  template <class F>
  void Report(F&& f);  // calls f(handlers) for every subscriber, on the main thread
  void Impression(const std::string& adUnitId, const char* format);

  AdSimulation* sim_;
  std::map<int, PrimaryAdNetworkHandlers> handlers_;
  int nextToken_ = 1;
  std::vector<std::function<void(const std::string&)>> initListeners_;
  std::map<int, std::shared_ptr<ImpressionListener>> impressionListeners_;
  bool initialized_ = false, initializing_ = false;
  std::vector<std::string> prepared_;
  std::map<std::string, bool> rewardedLoaded_, interstitialLoaded_;
  int rewardedRequests_ = 0, interstitialRequests_ = 0;
  uint64_t impressions_ = 0;
};

class SimulatedFallbackAdNetwork final : public FallbackAdNetwork {
 public:
  static constexpr const char* kNetworkName = "LocalFallback";
  explicit SimulatedFallbackAdNetwork(AdSimulation& sim) : sim_(&sim) {}

  bool IsInitialized() const override { return initialized_; }
  void Initialize(const std::string& gameId, bool testMode, bool perPlacementLoad) override;
  void Load(const std::string& placementId) override;
  bool IsReady(const std::string& placementId) const override;
  void Show(const std::string& placementId) override;
  void AddListener(FallbackAdsListener* listener) override;
  void RemoveListener(FallbackAdsListener* listener) override;

  const std::string& gameId() const { return gameId_; }
  int loads() const { return loads_; }

 private:
  const SimulatedAdFormat& FormatOf(const std::string& placementId) const;
  template <class F>
  void Tell(F&& f);

  AdSimulation* sim_;
  std::vector<FallbackAdsListener*> listeners_;
  bool initialized_ = false;
  std::string gameId_;
  std::vector<std::string> pendingLoads_;  // asked before initialisation finished
  std::map<std::string, bool> ready_;
  int loads_ = 0;
};

/// The simulation and both networks, installed as services of `world`.
struct SimulatedAdNetworks {
  AdSimulation* simulation;
  SimulatedPrimaryAdNetwork* primary;
  SimulatedFallbackAdNetwork* fallback;
};
SimulatedAdNetworks InstallSimulatedAdNetworks(World& world, const SimulatedAdsConfig& config,
                                               uint64_t seed);

}  // namespace stilts
