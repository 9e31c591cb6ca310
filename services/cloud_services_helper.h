// Wrapper around the cloud services: start-up, the five remote flags and the one fetch per
// launch.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "core/listener_list.h"
#include "core/singleton.h"
#include "platform/cloud_services.h"

namespace stilts {

class CloudServicesHelper : public Singleton<CloudServicesHelper> {
 public:
  static constexpr const char* kClassName = "CloudServicesHelper";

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

  /// Set once, from the dependency check's worker thread; read by the boot sequence each frame.
  bool IsCloudServicesInitialized() const { return initialized_.load(std::memory_order_acquire); }
  bool IsRemoteDataActive() const { return remoteDataActive_; }

  ListenerList<const PushMessage&> PushNotificationReceived;
  ListenerList<> CloudServicesInitialized;
  /// Raised once per launch on the main thread, after the fetch (successful or not) is activated.
  ListenerList<> RemoteConfigReady;

  /// Starts the dependency check and returns at once.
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

 private:
  CloudServicesSdk* Sdk() const;
  void CheckDependencies();
  void SetDefaultRemoteConfigValues();
  void FetchRemoteConfigDataAsync();
  void FetchComplete(bool success);
  void SetupRemoteNotifications();
  bool Flag(std::string_view key, bool fallback) const;

  std::atomic<bool> initialized_{false};
  bool remoteDataActive_ = false;
};

}  // namespace stilts
