// Local implementations of the service SDKs, and the one place that installs them in a world.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/cloud_services.h"
#include "platform/engine.h"
#include "platform/gameplay_analytics.h"
#include "platform/social_sdk.h"
#include "platform/store_review.h"
#include "sdk/event_log.h"

namespace stilts {

struct SdkOptions {
  /// JSON Lines event log; empty keeps events in memory.
  std::string eventLogPath;
  /// The values the remote-configuration server serves (a JSON object of key → value).
  std::string remoteConfigPath;
  /// Virtual seconds the cloud dependency check takes, and its result.
  float dependencyCheckSeconds = 0.25f;
  DependencyStatus dependencyStatus = DependencyStatus::Available;
  /// Whether the fetch reaches the server.
  bool fetchSucceeds = true;
  /// Virtual seconds the social SDK takes to start, and whether it manages.
  float socialStartSeconds = 0.1f;
  bool socialStartSucceeds = true;
};

class LocalGameplayAnalytics final : public GameplayAnalyticsSdk {
 public:
  explicit LocalGameplayAnalytics(EventLog& log) : log_(&log) {}
  void Start() override;
  void SubscribeToAdImpressions() override;
  void ProgressionEvent(ProgressionStatus status, std::string_view progression) override;
  void AdEvent(AdAction action, AdType type, std::string_view adSdkName,
               std::string_view placement) override;
  bool started() const { return started_; }

 private:
  EventLog* log_;
  bool started_ = false;
};

class LocalCloudServices final : public CloudServicesSdk {
 public:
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

 private:
  World* world_;
  EventLog* log_;
  SdkOptions options_;
  mutable std::mutex mutex_;
  std::map<std::string, RemoteValue, std::less<>> defaults_, fetched_, active_;
  bool hasFetched_ = false;
  std::vector<std::function<void(const PushMessage&)>> messageListeners_;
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

/// Installs the event log and every local SDK as services of `world`.
void InstallLocalSdks(World& world, const SdkOptions& options);

}  // namespace stilts
