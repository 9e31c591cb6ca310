// Wrapper around the cloud services: start-up, the five remote flags and the one fetch per
// launch, event analytics, the crash log, push messages and ad impression reports.
#pragma once

#include <atomic>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "core/listener_list.h"
#include "core/singleton.h"
#include "platform/ad_impressions.h"
#include "platform/cloud_services.h"
#include "platform/thread_listener_list.h"
#include "services/impression_reporting.h"
#include "services/life_line.h"

namespace stilts {

class CloudServicesHelper : public Singleton<CloudServicesHelper> {
 public:
  static constexpr const char* kClassName = "CloudServicesHelper";
  using ImpressionObject = stilts::ImpressionObject;

  static constexpr std::string_view AlternativeLevelsKey = "use_alternative_levels";
  static constexpr std::string_view AlternativeRampKey = "use_speed_up_ramp";
  static constexpr std::string_view BoosterEnabledKey = "boosters_enabled";
  static constexpr std::string_view BestPrizeEnabledKey = "best_prize_enabled";
  static constexpr std::string_view WheelRewardEnabledKey = "wheelreward_enabled";
  static constexpr bool UseAlternativeLevels = false;
  static constexpr bool UseAlternativeRamp = true;
  static constexpr bool BoostersEnabled = false;
  static constexpr bool BestPrizeEnabled = false;
  static constexpr bool WheelRewardEnable = false;

  CloudServicesHelper();

  /// Set once, from the dependency check's worker thread; read by the boot sequence each frame.
  bool IsCloudServicesInitialized() const { return initialized_->load(std::memory_order_acquire); }
  bool IsRemoteDataActive() const { return remoteDataActive_; }

  /// Raised on the messaging service's thread with each push message.
  ThreadListenerList<const PushMessage&> PushNotificationReceived;
  /// Raised once, on the dependency check's worker thread, when the services are up.
  ThreadListenerList<> CloudServicesInitialized;
  /// Raised once per launch on the main thread, after the fetch (successful or not) is activated.
  ListenerList<> RemoteConfigReady;

  /// Starts the dependency check and returns at once. Call once, from the main thread.
  void Initialize();

  RemoteValue GetRemoteValue(std::string_view valueId) const;
  bool GetRemoteConfigBoolValue(std::string_view key) const;
  /// The service's 64-bit value cut to its lower 32 bits.
  int32_t GetRemoteConfigIntValue(std::string_view key) const;
  std::string GetRemoteConfigStringValue(std::string_view key) const;

  bool AreAlternativeLevelsEnabled() const;
  bool IsAlternativeRampEnabled() const;
  bool AreBoostersEnabled() const;
  bool IsBestPrizeEnabled() const;
  bool IsWheelRewardEnabled() const;

  // Event analytics: nothing at all is sent (or kept for later) until the services are up.
  void LogEvent(std::string_view eventId);
  void LogLevelStart(std::string_view levelId);
  void LogLevelCompleted(std::string_view levelId, bool completeStatus);
  void LogCurrencySpent(std::string_view currencyName, int amount);
  void LogCurrencyEarned(std::string_view currencyName, int amount);

  // Crash log: works whether or not the services are up.
  void LogError(std::string_view error);
  /// Records the exception as a non-fatal error.
  void LogException(const std::exception& exception);

  /// The primary ad network's impression-tracked listener; runs on the network's thread.
  void OnImpressionTrackedEvent(const std::string& adUnitId, const ImpressionData& impression);

  void onDestroyed() override;

 private:
  CloudServicesSdk* Sdk() const { return sdk_; }
  void CheckDependencies();
  void SetDefaultRemoteConfigValues();
  void FetchRemoteConfigDataAsync();
  void FetchComplete(bool success);
  void SetupRemoteNotifications();
  void RemoteTokenReceived(const std::string& token);
  void RemoteMessageReceived(const PushMessage& message);
  bool Flag(std::string_view key, bool fallback) const;

  CloudServicesSdk* sdk_ = nullptr;
  std::shared_ptr<std::atomic<bool>> initialized_;
  bool remoteDataActive_ = false;
  ImpressionReporter reporter_;
  AdImpressionFeed* feed_ = nullptr;
  AdImpressionFeed::Token impressionToken_ = 0;
  LifeLine<CloudServicesHelper> life_{this};
};

}  // namespace stilts
