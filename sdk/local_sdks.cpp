#include "sdk/local_sdks.h"

#include <fstream>

namespace stilts {

// ---------------------------------------------------------------------------------------------
// Game analytics

void LocalGameplayAnalytics::Start() {
  started_ = true;
  log_->Write("gameplay_analytics", {{"event", "start"}});
}

void LocalGameplayAnalytics::SubscribeToAdImpressions() {
  log_->Write("gameplay_analytics", {{"event", "subscribe_ad_impressions"}});
}

void LocalGameplayAnalytics::ProgressionEvent(ProgressionStatus status,
                                              std::string_view progression) {
  static constexpr const char* kStatus[] = {"start", "complete", "fail"};
  log_->Write("gameplay_analytics", {{"event", "progression"},
                                     {"status", kStatus[static_cast<int>(status)]},
                                     {"progression", progression}});
}

void LocalGameplayAnalytics::AdEvent(AdAction action, AdType, std::string_view adSdkName,
                                     std::string_view placement) {
  log_->Write("gameplay_analytics", {{"event", "ad"},
                                     {"action", action == AdAction::Show ? "show" : "clicked"},
                                     {"adType", "rewarded_video"},
                                     {"adSdkName", adSdkName},
                                     {"placement", placement}});
}

// ---------------------------------------------------------------------------------------------
// Cloud services

LocalCloudServices::LocalCloudServices(World& world, EventLog& log, SdkOptions options)
    : world_(&world), log_(&log), options_(std::move(options)) {}

void LocalCloudServices::CheckAndFixDependenciesAsync(
    std::function<void(DependencyStatus)> continuation) {
  DependencyStatus status = options_.dependencyStatus;
  world_->RunOnWorker(options_.dependencyCheckSeconds,
                      [continuation = std::move(continuation), status] { continuation(status); });
}

void LocalCloudServices::SetDefaults(const std::map<std::string, RemoteValue>& defaults) {
  std::lock_guard lock(mutex_);
  for (const auto& [k, v] : defaults) defaults_[k] = v;
}

static RemoteValue FromJson(const nlohmann::json& j) {
  RemoteValue v;
  if (j.is_boolean()) return RemoteValue::FromBool(j.get<bool>());
  if (j.is_number_integer()) {
    v.integer = j.get<int64_t>();
    v.boolean = v.integer != 0;
    v.text = std::to_string(v.integer);
  } else if (j.is_string()) {
    v.text = j.get<std::string>();
    v.boolean = v.text == "true" || v.text == "1";
    try {
      v.integer = std::stoll(v.text);
    } catch (...) {
    }
  } else {
    v.text = j.dump();
  }
  return v;
}

void LocalCloudServices::FetchAsync(double, std::function<void(bool)> continuation) {
  // The "server" is a JSON file; reading it here may happen on any thread.
  bool ok = options_.fetchSucceeds && !options_.remoteConfigPath.empty();
  std::map<std::string, RemoteValue, std::less<>> values;
  if (ok) {
    std::ifstream in(options_.remoteConfigPath);
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    ok = in.good() || in.eof();
    if (ok && j.is_object())
      for (auto it = j.begin(); it != j.end(); ++it) values[it.key()] = FromJson(it.value());
    else
      ok = false;
  }
  {
    std::lock_guard lock(mutex_);
    if (ok) {
      fetched_ = std::move(values);
      hasFetched_ = true;
    }
  }
  world_->PostToMainThread([continuation = std::move(continuation), ok] { continuation(ok); });
}

bool LocalCloudServices::ActivateFetched() {
  std::lock_guard lock(mutex_);
  if (!hasFetched_) return false;
  active_ = fetched_;
  hasFetched_ = false;
  return true;
}

RemoteValue LocalCloudServices::GetValue(std::string_view key) const {
  std::lock_guard lock(mutex_);
  if (auto it = active_.find(key); it != active_.end()) return it->second;
  if (auto it = defaults_.find(key); it != defaults_.end()) return it->second;
  return {};
}

void LocalCloudServices::LogEvent(std::string_view name,
                                  const std::vector<EventParameter>& parameters) {
  nlohmann::json params = nlohmann::json::array();
  for (const auto& p : parameters) {
    nlohmann::json v;
    std::visit([&v](const auto& x) { v = x; }, p.value);
    params.push_back({{"name", p.name}, {"value", v}});
  }
  log_->Write("cloud_analytics", {{"event", name}, {"parameters", params}});
}

void LocalCloudServices::CrashLogLine(std::string_view line) {
  log_->Write("crash_log", {{"event", "log"}, {"line", line}});
}

void LocalCloudServices::CrashLogException(std::string_view description) {
  log_->Write("crash_log", {{"event", "exception"}, {"description", description}});
}

void LocalCloudServices::OnTokenReceived(std::function<void(const std::string&)>) {}

void LocalCloudServices::OnMessageReceived(std::function<void(const PushMessage&)> listener) {
  std::lock_guard lock(mutex_);
  messageListeners_.push_back(std::move(listener));
}

// ---------------------------------------------------------------------------------------------
// Social SDK and store review

void LocalSocialSdk::Init(std::function<void()> onInitComplete, std::function<void(bool)>) {
  World* w = world_;
  bool succeeds = options_.socialStartSucceeds;
  std::atomic<bool>* flag = &initialized_;
  w->RunOnWorker(options_.socialStartSeconds,
                 [w, flag, succeeds, done = std::move(onInitComplete)]() mutable {
                   if (succeeds) flag->store(true, std::memory_order_release);
                   w->PostToMainThread(std::move(done));
                 });
}

void LocalSocialSdk::ActivateApp() {
  log_->Write("social", {{"event", "activate_app"}});
}

void LocalStoreReview::RequestReview() {
  if (shown_) return;
  shown_ = true;
  world_->log().Info("store review: rating prompt shown");
}

void InstallLocalSdks(World& world, const SdkOptions& options) {
  world.SetService(std::make_unique<EventLog>(options.eventLogPath));
  EventLog& log = *world.Service<EventLog>();
  world.SetService<GameplayAnalyticsSdk>(std::make_unique<LocalGameplayAnalytics>(log));
  world.SetService<CloudServicesSdk>(std::make_unique<LocalCloudServices>(world, log, options));
  world.SetService<SocialSdk>(std::make_unique<LocalSocialSdk>(world, log, options));
  world.SetService<StoreReview>(std::make_unique<LocalStoreReview>(world));
}

}  // namespace stilts
