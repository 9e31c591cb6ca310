// The cloud services SDK: dependency check, remote configuration, event analytics, crash log
// and push messaging.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace stilts {

enum class DependencyStatus {
  Available,
  UnavailableDisabled,
  UnavailableMissing,
  UnavailableOther
};
std::string_view ToString(DependencyStatus s);

/// A remote value with its three readings.
struct RemoteValue {
  bool boolean = false;
  int64_t integer = 0;
  std::string text;
  static RemoteValue FromBool(bool b) { return {b, b ? 1 : 0, b ? "true" : "false"}; }
};

struct EventParameter {
  std::string name;
  std::variant<std::string, int64_t> value;
};

struct PushMessage {
  std::string from;
  std::string body;
};

class CloudServicesSdk {
 public:
  // The analytics service's standard event and parameter names, which its own reports read.
  static constexpr std::string_view kEventLevelStart = "level_start";
  static constexpr std::string_view kEventLevelEnd = "level_end";
  static constexpr std::string_view kEventSpendVirtualCurrency = "spend_virtual_currency";
  static constexpr std::string_view kEventEarnVirtualCurrency = "earn_virtual_currency";
  static constexpr std::string_view kParameterLevelName = "level_name";
  static constexpr std::string_view kParameterSuccess = "success";
  static constexpr std::string_view kParameterVirtualCurrencyName = "virtual_currency_name";
  static constexpr std::string_view kParameterValue = "value";

  virtual ~CloudServicesSdk() = default;
  /// Checks (and where possible repairs) the services' dependencies. `continuation` runs on a
  /// worker thread, not the main thread.
  virtual void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> continuation) = 0;
  /// Obtains the default app instance, which brings the services up.
  virtual void DefaultInstance() = 0;

  // Remote configuration
  virtual void SetDefaults(const std::map<std::string, RemoteValue>& defaults) = 0;
  /// Fetches values from the server; `continuation(success)` runs on the main thread.
  virtual void FetchAsync(double cacheExpirationSeconds,
                          std::function<void(bool)> continuation) = 0;
  /// Makes fetched values the ones queries answer. False when there was nothing to activate.
  virtual bool ActivateFetched() = 0;
  /// Current value of a key: activated fetched value, else the registered default, else empty.
  virtual RemoteValue GetValue(std::string_view key) const = 0;

  // Event analytics and crash log; safe from any thread, never wait for an answer.
  virtual void LogEvent(std::string_view name, const std::vector<EventParameter>& parameters) = 0;
  virtual void CrashLogLine(std::string_view line) = 0;
  virtual void CrashLogException(std::string_view description) = 0;

  // Push messaging; callbacks run on the messaging service's thread.
  virtual void OnTokenReceived(std::function<void(const std::string&)> listener) = 0;
  virtual void OnMessageReceived(std::function<void(const PushMessage&)> listener) = 0;
};

}  // namespace stilts
