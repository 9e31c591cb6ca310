// Local implementations of the service SDKs, and the one place that installs them in a world.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ad_impressions.h"
#include "platform/attribution.h"
#include "platform/cloud_services.h"
#include "platform/engine.h"
#include "platform/gameplay_analytics.h"
#include "platform/social_sdk.h"
#include "platform/store_review.h"
#include "sdk/event_log.h"

namespace stilts {

/// A push message the local messaging service delivers, `afterSeconds` after the game starts
/// listening.
struct ScheduledPush {
  float afterSeconds = 0;
  PushMessage message;
};

struct SdkOptions {
  /// JSON Lines event log; empty keeps only the recent events in memory.
  std::string eventLogPath;
  /// The values the remote-configuration server serves (a JSON object of key → value).
  std::string remoteConfigPath;
  /// Deployment configuration of the services (attribution tokens); empty: placeholders.
  std::string servicesConfigPath;
  /// Virtual seconds the cloud dependency check takes, and its result.
  float dependencyCheckSeconds = 0.25f;
  DependencyStatus dependencyStatus = DependencyStatus::Available;
  /// Whether the fetch reaches the server.
  bool fetchSucceeds = true;
  /// Virtual seconds the social SDK takes to start, and whether it manages.
  float socialStartSeconds = 0.1f;
  bool socialStartSucceeds = true;
  /// Messages the messaging service pushes during the run.
  std::vector<ScheduledPush> pushMessages;
  /// Where a service says what went wrong with its data (any thread). Default: one line on
  /// stderr, whatever the log's echo, since a bad remote config must never pass unnoticed.
  std::function<void(const std::string&)> warn;
};

/// The attribution configuration in a services file, checked: throws std::runtime_error naming
/// the file and the bad key. A file without an "attribution" section keeps the placeholders.
/// Read once for the process while the file stays unchanged.
AttributionConfig LoadAttributionConfig(const std::string& path);

class LocalGameplayAnalytics final : public GameplayAnalyticsSdk {
 public:
  explicit LocalGameplayAnalytics(EventLog& log) : log_(&log) {}
  void Start() override;
  void SubscribeToAdImpressions() override;
  void ProgressionEvent(ProgressionStatus status, std::string_view progression,
                        std::string_view levelFile) override;
  void AdEvent(AdAction action, AdType type, std::string_view adSdkName,
               std::string_view placement) override;
  bool started() const { return started_; }

 private:
  EventLog* log_;
  bool started_ = false;
};

/// Reads remote-config text into `values`; returns what is wrong with it, empty when nothing.
std::string ParseRemoteConfig(const std::string& text,
                              std::map<std::string, RemoteValue, std::less<>>& values);

class LocalCloudServices final : public CloudServicesSdk {
 public:
  /// The deepest nesting a remote config may have; real ones are flat.
  static constexpr int kMaxRemoteConfigDepth = 16;
  static constexpr size_t kMaxRemoteConfigBytes = 1024 * 1024;

  LocalCloudServices(World& world, EventLog& log, SdkOptions options);
  void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> continuation) override;
  void DefaultInstance() override {}
  void SetDefaults(const std::map<std::string, RemoteValue>& defaults) override;
  void FetchAsync(double cacheExpirationSeconds, std::function<void(bool)> continuation) override;
  bool ActivateFetched() override;
  RemoteValue GetValue(std::string_view key) const override;
  void LogEvent(std::string_view name, const std::vector<EventParameter>& parameters) override;
  void CrashLogLine(std::string_view line) override;
  void CrashLogException(std::string_view description) override;
  void OnTokenReceived(std::function<void(const std::string&)> listener) override;
  void OnMessageReceived(std::function<void(const PushMessage&)> listener) override;

  /// Pushes a message now, on a messaging thread of its own (call from the main thread).
  void PushNow(PushMessage message);

 private:
  void Deliver(const PushMessage& message);

  World* world_;
  EventLog* log_;
  SdkOptions options_;
  mutable std::mutex mutex_;
  std::map<std::string, RemoteValue, std::less<>> defaults_, fetched_, active_;
  bool hasFetched_ = false;
  std::vector<std::function<void(const PushMessage&)>> messageListeners_;
  bool pushesScheduled_ = false;
};

/// Records attribution events and ad-revenue reports in the event log.
class LocalAttribution final : public AttributionSdk {
 public:
  LocalAttribution(EventLog& log, AttributionConfig config)
      : log_(&log), config_(std::move(config)) {}
  const AttributionConfig& config() const override { return config_; }
  void TrackEvent(const AttributionEvent& event) override;
  void TrackAdRevenue(std::string_view source, std::string_view payload) override;

 private:
  EventLog* log_;
  AttributionConfig config_;
};

class LocalSocialSdk final : public SocialSdk {
 public:
  LocalSocialSdk(World& world, EventLog& log, SdkOptions options)
      : world_(&world), log_(&log), options_(std::move(options)) {}
  bool IsInitialized() const override { return initialized_.load(std::memory_order_acquire); }
  void Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideGame) override;
  void ActivateApp() override;

 private:
  World* world_;
  EventLog* log_;
  SdkOptions options_;
  std::atomic<bool> initialized_{false};
};

/// Allows one rating prompt per launch and logs it.
class LocalStoreReview final : public StoreReview {
 public:
  explicit LocalStoreReview(World& world) : world_(&world) {}
  bool CanRequestReview() override { return !shown_; }
  void RequestReview() override;
  int promptsShown() const { return shown_ ? 1 : 0; }

 private:
  World* world_;
  bool shown_ = false;
};

/// Installs the event log, the impression feed and every local SDK as services of `world`.
/// Throws std::runtime_error for a broken services file.
void InstallLocalSdks(World& world, const SdkOptions& options);

}  // namespace stilts
