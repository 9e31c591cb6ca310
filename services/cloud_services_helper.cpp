#include "services/cloud_services_helper.h"

namespace stilts {

CloudServicesSdk* CloudServicesHelper::Sdk() const {
  return world().Service<CloudServicesSdk>();
}

void CloudServicesHelper::Initialize() {
  CheckDependencies();
}

void CloudServicesHelper::CheckDependencies() {
  CloudServicesSdk* sdk = Sdk();
  if (!sdk) {
    world().log().Error("Could not resolve all cloud services dependencies: no SDK in this build");
    return;
  }
  Ref<CloudServicesHelper> self(this);
  World* w = &world();
  // Runs on the worker thread that completed the check: touch only the SDK and the atomic flag.
  sdk->CheckAndFixDependenciesAsync([self, sdk, w](DependencyStatus status) {
    if (status != DependencyStatus::Available) {
      std::string line = "Could not resolve all cloud services dependencies: ";
      line += ToString(status);
      w->PostToMainThread([w, line] { w->log().Error(line); });
      return;
    }
    CloudServicesHelper* helper = self.get();
    if (!helper) return;
    sdk->DefaultInstance();
    helper->SetDefaultRemoteConfigValues();
    helper->FetchRemoteConfigDataAsync();
    helper->SetupRemoteNotifications();
    helper->initialized_.store(true, std::memory_order_release);
    if (helper->CloudServicesInitialized.HasListeners()) helper->CloudServicesInitialized.Raise();
  });
}

void CloudServicesHelper::SetDefaultRemoteConfigValues() {
  Sdk()->SetDefaults({
      {std::string(AlternativeLevelsKey), RemoteValue::FromBool(UseAlternativeLevels)},
      {std::string(AlternativeRampKey), RemoteValue::FromBool(UseAlternativeRamp)},
      {std::string(BoosterEnabledKey), RemoteValue::FromBool(BoostersEnabled)},
      {std::string(BestPrizeEnabledKey), RemoteValue::FromBool(BestPrizeEnabled)},
      {std::string(WheelRewardEnabledKey), RemoteValue::FromBool(WheelRewardEnable)},
  });
}

void CloudServicesHelper::FetchRemoteConfigDataAsync() {
  Ref<CloudServicesHelper> self(this);
  // Zero cache expiration: every launch asks the server.
  Sdk()->FetchAsync(0.0, [self](bool success) {
    if (self) self->FetchComplete(success);
  });
}

void CloudServicesHelper::FetchComplete(bool) {
  Sdk()->ActivateFetched();
  remoteDataActive_ = true;
  if (RemoteConfigReady.HasListeners()) RemoteConfigReady.Raise();
}

void CloudServicesHelper::SetupRemoteNotifications() {
  Ref<CloudServicesHelper> self(this);
  Sdk()->OnTokenReceived([](const std::string&) {});
  Sdk()->OnMessageReceived([self](const PushMessage& m) {
    if (self && self->PushNotificationReceived.HasListeners())
      self->PushNotificationReceived.Raise(m);
  });
}

RemoteValue CloudServicesHelper::GetRemoteValue(std::string_view valueId) const {
  return Sdk() ? Sdk()->GetValue(valueId) : RemoteValue{};
}

bool CloudServicesHelper::GetRemoteConfigBoolValue(std::string_view key) const {
  return GetRemoteValue(key).boolean;
}

int32_t CloudServicesHelper::GetRemoteConfigIntValue(std::string_view key) const {
  return static_cast<int32_t>(static_cast<uint32_t>(GetRemoteValue(key).integer));
}

std::string CloudServicesHelper::GetRemoteConfigStringValue(std::string_view key) const {
  return GetRemoteValue(key).text;
}

bool CloudServicesHelper::Flag(std::string_view key, bool fallback) const {
  // Before the defaults are registered (services not up, or never up) the built-in default holds.
  if (!IsCloudServicesInitialized()) return fallback;
  return GetRemoteConfigBoolValue(key);
}

bool CloudServicesHelper::AreAlternativeLevelsEnabled() const {
  return Flag(AlternativeLevelsKey, UseAlternativeLevels);
}
bool CloudServicesHelper::IsAlternativeRampEnabled() const {
  return Flag(AlternativeRampKey, UseAlternativeRamp);
}
bool CloudServicesHelper::AreBoostersEnabled() const {
  return Flag(BoosterEnabledKey, BoostersEnabled);
}
bool CloudServicesHelper::IsBestPrizeEnabled() const {
  return Flag(BestPrizeEnabledKey, BestPrizeEnabled);
}
bool CloudServicesHelper::IsWheelRewardEnabled() const {
  return Flag(WheelRewardEnabledKey, WheelRewardEnable);
}

std::string_view ToString(DependencyStatus s) {
  switch (s) {
    case DependencyStatus::Available:
      return "Available";
    case DependencyStatus::UnavailableDisabled:
      return "UnavailableDisabled";
    case DependencyStatus::UnavailableMissing:
      return "UnavailableMissing";
    case DependencyStatus::UnavailableOther:
      return "UnavailableOther";
  }
  return "Unknown";
}

}  // namespace stilts
