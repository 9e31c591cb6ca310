/*
 * Brings the cloud services up, then serves remote flags, analytics, crash lines, push messages
 * and impression reports. Initialize looks the services up and starts an asynchronous check, whose
 * worker callback registers defaults, requests the fetch, hooks up push messages and only then
 * sets the shared initialized_ flag. Flag getters and event loggers test that flag first, which
 * also tells them that sdk_ is not null. Callbacks that touch the helper go through life_, while
 * the impression listener owns a copy of the reporter and needs no helper.
 */
#include "services/cloud_services_helper.h"

#include <typeinfo>

#include "platform/attribution.h"

namespace stilts {

CloudServicesHelper::CloudServicesHelper()
    : initialized_(std::make_shared<std::atomic<bool>>(false)) {}

void CloudServicesHelper::Initialize() {
  // Everything a worker thread will need is looked up here, on the main thread.
  sdk_ = world().Service<CloudServicesSdk>();
  feed_ = world().Service<AdImpressionFeed>();
  // The reporter shares the initialized_ pointer rather than its current value, so copies of it
  // see the flag turn true later, and the flag outlives the helper as long as a copy exists.
  reporter_ = {&world(), sdk_, world().Service<AttributionSdk>(), initialized_};
  CheckDependencies();
}

void CloudServicesHelper::CheckDependencies() {
  CloudServicesSdk* sdk = Sdk();
  if (!sdk) {
    world().log().Error("Could not resolve all cloud services dependencies: no SDK in this build");
    return;
  }
  World* w = &world();
  // Runs on the worker thread that completed the check: it touches the SDKs, the feed and the
  // atomic flag, never the scene; the log line goes to the main thread.
  sdk->CheckAndFixDependenciesAsync(
      life_.Guard([w](CloudServicesHelper& self, DependencyStatus status) {
        if (status != DependencyStatus::Available) {
          std::string line = "Could not resolve all cloud services dependencies: ";
          line += ToString(status);
          w->PostToMainThread([w, line] { w->log().Error(line); });
          return;
        }
        self.sdk_->DefaultInstance();
        self.SetDefaultRemoteConfigValues();
        self.FetchRemoteConfigDataAsync();
        self.SetupRemoteNotifications();
        // The release store comes after the defaults are registered, so a thread that reads true
        // with acquire also sees that work done. Moved up, it could let Flag ask the SDK for a key
        // that has no value yet.
        self.initialized_->store(true, std::memory_order_release);
        if (self.feed_)
          self.impressionToken_ = self.feed_->Join(
              [reporter = self.reporter_](const std::string&, const ImpressionData& d) {
                reporter.Report(d);
              });
        if (self.CloudServicesInitialized.HasListeners()) self.CloudServicesInitialized.Raise();
      }));
}

void CloudServicesHelper::SetDefaultRemoteConfigValues() {
  // These are the same constants that the flag getters pass as fallbacks, so an answer does not
  // change when initialized_ turns true unless a fetched value is already active.
  Sdk()->SetDefaults({
      {std::string(AlternativeLevelsKey), RemoteValue::FromBool(UseAlternativeLevels)},
      {std::string(AlternativeRampKey), RemoteValue::FromBool(UseAlternativeRamp)},
      {std::string(BoosterEnabledKey), RemoteValue::FromBool(BoostersEnabled)},
      {std::string(BestPrizeEnabledKey), RemoteValue::FromBool(BestPrizeEnabled)},
      {std::string(WheelRewardEnabledKey), RemoteValue::FromBool(WheelRewardEnable)},
  });
}

void CloudServicesHelper::FetchRemoteConfigDataAsync() {
  // Zero cache expiration: every launch asks the server. The continuation runs on the main
  // thread.
  Sdk()->FetchAsync(0.0, life_.Guard([](CloudServicesHelper& self, bool success) {
    self.FetchComplete(success);
  }));
}

// The result is ignored: remoteDataActive_ means that the fetch has ended, not that new values
// came. It is set before the event is raised, so a listener that asks IsRemoteDataActive gets
// true.
void CloudServicesHelper::FetchComplete(bool) {
  Sdk()->ActivateFetched();
  remoteDataActive_ = true;
  if (RemoteConfigReady.HasListeners()) RemoteConfigReady.Raise();
}

void CloudServicesHelper::SetupRemoteNotifications() {
  Sdk()->OnTokenReceived(life_.Guard([](CloudServicesHelper& self, const std::string& token) {
    self.RemoteTokenReceived(token);
  }));
  Sdk()->OnMessageReceived(life_.Guard(
      [](CloudServicesHelper& self, const PushMessage& m) { self.RemoteMessageReceived(m); }));
}

void CloudServicesHelper::RemoteTokenReceived(const std::string&) {}

void CloudServicesHelper::RemoteMessageReceived(const PushMessage& message) {
  // Runs while life_ holds its mutex, so a listener must not wait for the thread that destroys the
  // helper: onDestroyed waits in Cut for this call to finish.
  if (PushNotificationReceived.HasListeners()) PushNotificationReceived.Raise(message);
}

// Needs Initialize to have run, since Report uses the reporter's world without a null test.
void CloudServicesHelper::OnImpressionTrackedEvent(const std::string&,
                                                   const ImpressionData& impression) {
  reporter_.Report(impression);
}

void CloudServicesHelper::onDestroyed() {
  // Cut comes first: it waits for a running dependency callback and stops later ones, so
  // impressionToken_ can no longer change when it is read below. In the other order, a check that
  // finishes late could join the feed after Leave.
  life_.Cut();
  if (feed_ && impressionToken_) feed_->Leave(impressionToken_);
}

RemoteValue CloudServicesHelper::GetRemoteValue(std::string_view valueId) const {
  return Sdk() ? Sdk()->GetValue(valueId) : RemoteValue{};
}

bool CloudServicesHelper::GetRemoteConfigBoolValue(std::string_view key) const {
  return GetRemoteValue(key).boolean;
}

int32_t CloudServicesHelper::GetRemoteConfigIntValue(std::string_view key) const {
  // Keeps the low 32 bits: 4294967297 becomes 1, and 4294967295 becomes -1.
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

void CloudServicesHelper::LogEvent(std::string_view eventId) {
  if (!IsCloudServicesInitialized()) return;
  Sdk()->LogEvent(eventId, {});
}

void CloudServicesHelper::LogLevelStart(std::string_view levelId) {
  if (!IsCloudServicesInitialized()) return;
  Sdk()->LogEvent(CloudServicesSdk::kEventLevelStart,
                  {{std::string(CloudServicesSdk::kParameterLevelName), std::string(levelId)}});
}

void CloudServicesHelper::LogLevelCompleted(std::string_view levelId, bool completeStatus) {
  if (!IsCloudServicesInitialized()) return;
  Sdk()->LogEvent(CloudServicesSdk::kEventLevelEnd,
                  {{std::string(CloudServicesSdk::kParameterLevelName), std::string(levelId)},
                   {std::string(CloudServicesSdk::kParameterSuccess),
                    std::string(completeStatus ? "True" : "False")}});
}

void CloudServicesHelper::LogCurrencySpent(std::string_view currencyName, int amount) {
  if (!IsCloudServicesInitialized()) return;
  Sdk()->LogEvent(
      CloudServicesSdk::kEventSpendVirtualCurrency,
      {{std::string(CloudServicesSdk::kParameterVirtualCurrencyName), std::string(currencyName)},
       {std::string(CloudServicesSdk::kParameterValue), static_cast<int64_t>(amount)}});
}

void CloudServicesHelper::LogCurrencyEarned(std::string_view currencyName, int amount) {
  if (!IsCloudServicesInitialized()) return;
  Sdk()->LogEvent(
      CloudServicesSdk::kEventEarnVirtualCurrency,
      {{std::string(CloudServicesSdk::kParameterVirtualCurrencyName), std::string(currencyName)},
       {std::string(CloudServicesSdk::kParameterValue), static_cast<int64_t>(amount)}});
}

void CloudServicesHelper::LogError(std::string_view error) {
  // Looks the service up afresh instead of using sdk_, which is null until Initialize, so errors
  // from before start-up can be recorded too.
  if (auto* sdk = world().Service<CloudServicesSdk>()) sdk->CrashLogLine(error);
}

void CloudServicesHelper::LogException(const std::exception& exception) {
  // typeid gives the object's dynamic type, and its name depends on the compiler: with GCC or
  // Clang, a std::runtime_error saying "boom" is recorded as "St13runtime_error: boom".
  if (auto* sdk = world().Service<CloudServicesSdk>())
    sdk->CrashLogException(std::string(typeid(exception).name()) + ": " + exception.what());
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
