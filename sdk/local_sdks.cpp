/*
 * Backs the game's analytics, cloud, attribution, social and store-review interfaces locally:
 * reported events become entries in one shared EventLog, while remote values and attribution
 * tokens come from JSON files. InstallLocalSdks creates that log before the services that hold a
 * pointer to it. Remote values move in two steps: FetchAsync parks a parsed file, and
 * ActivateFetched makes it visible to GetValue. Delayed work runs on the World's workers and
 * results return through its main-thread queue, so state touched from several threads sits behind
 * a mutex or an atomic flag. A bad remote config only produces a warning, but a bad services
 * config throws.
 */
#include "sdk/local_sdks.h"

#include <cctype>
#include <cstring>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "data/data_cache.h"
#include "data/data_node.h"
#include "data/limits.h"
#include "platform/json_depth.h"

namespace stilts {

namespace {

void WarnOnStderr(const std::string& line) {
  std::fprintf(stderr, "stilts: %s\n", line.c_str());
}

// Read as every data file is: a FIFO or a device named here would block the game or never end,
// a huge file would fill its memory.
std::optional<std::string> ReadFile(const std::string& path, std::string& why) {
  return TryReadSmallFile(path, limits::kFileBytes, why);
}

// A parse error's own words, without the library's exception prefix.
std::string ParseErrorText(const nlohmann::json::exception& e) {
  std::string what = e.what();
  // The library's messages look like "[json.exception.parse_error.101] parse error at ...", so the
  // text after the first "] " is the readable part. A message without that mark is returned whole.
  auto end = what.find("] ");
  return end == std::string::npos ? what : what.substr(end + 2);
}

// Checks text before it reaches the recursive parser; empty when it may be parsed.
std::string RefuseAsJson(const std::string& text, int maxDepth) {
  bool blank = true;
  for (unsigned char c : text) {
    // Tab, line feed and carriage return are the only control bytes let through. Bytes from 0x80
    // up pass as well, so UTF-8 text reaches the parser, which judges its encoding. The unsigned
    // type matters: std::isspace is undefined for negative values.
    if (c == 0 || (c < 0x20 && c != '\t' && c != '\n' && c != '\r'))
      return "holds binary data, not JSON text";
    if (!std::isspace(c)) blank = false;
  }
  if (blank) return "is empty";
  if (JsonNestingDepth(text, maxDepth) > maxDepth)
    return "nests deeper than " + std::to_string(maxDepth) + " levels";
  return {};
}

// Fills the text, integer and boolean views of one JSON value as far as its type allows. The
// number 2 gives text "2", integer 2 and boolean true; the string "2" gives the same text and
// integer but boolean false, since only "true" and "1" count as true in a string. Fractions, null,
// arrays and objects get their JSON text alone.
RemoteValue FromJson(const nlohmann::json& j) {
  RemoteValue v;
  if (j.is_boolean()) return RemoteValue::FromBool(j.get<bool>());
  if (j.is_number_integer()) {
    v.integer = j.get<int64_t>();
    v.boolean = v.integer != 0;
    v.text = std::to_string(v.integer);
  } else if (j.is_string()) {
    v.text = j.get<std::string>();
    v.boolean = v.text == "true" || v.text == "1";
    // std::stoll throws on text without a leading number or beyond 64 bits; the integer then keeps
    // its initial value. Trailing text is accepted, so "12abc" gives 12.
    try {
      v.integer = std::stoll(v.text);
    } catch (...) {
    }
  } else {
    v.text = j.dump();  // depth is bounded before parsing, so this cannot recurse far
  }
  return v;
}

// Indexed by the numeric value of ProgressionStatus, so the order here must follow the
// enumerators.
const char* kProgressionStatus[] = {"start", "complete", "fail"};

bool IsAlnum(const std::string& s, size_t length) {
  if (s.size() != length) return false;
  for (unsigned char c : s)
    if (!std::isalnum(c)) return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Game analytics

void LocalGameplayAnalytics::Start() {
  started_ = true;
  log_->Write("game_analytics", "start");
}

void LocalGameplayAnalytics::SubscribeToAdImpressions() {
  log_->Write("game_analytics", "subscribe_ad_impressions");
}

void LocalGameplayAnalytics::ProgressionEvent(ProgressionStatus status,
                                              std::string_view progression,
                                              std::string_view levelFile) {
  // Without a level file the entry has no "level" key at all, rather than an empty one.
  if (levelFile.empty()) {
    log_->Write(
        "game_analytics", "progression",
        {{"status", kProgressionStatus[static_cast<int>(status)]}, {"progression", progression}});
    return;
  }
  // The level beside its number: past the end of the list the number names no level.
  log_->Write("game_analytics", "progression",
              {{"status", kProgressionStatus[static_cast<int>(status)]},
               {"progression", progression},
               {"level", levelFile}});
}

void LocalGameplayAnalytics::AdEvent(AdAction action, AdType, std::string_view adSdkName,
                                     std::string_view placement) {
  log_->Write("game_analytics", "ad",
              {{"action", action == AdAction::Show ? "show" : "clicked"},
               {"adType", "rewarded_video"},
               {"adSdkName", adSdkName},
               {"placement", placement}});
}

// ---------------------------------------------------------------------------------------------
// Cloud services

LocalCloudServices::LocalCloudServices(World& world, EventLog& log, SdkOptions options)
    : world_(&world), log_(&log), options_(std::move(options)) {
  // Filled in here so that FetchAsync can call it without a check; calling an empty std::function
  // would throw.
  if (!options_.warn) options_.warn = WarnOnStderr;
}

void LocalCloudServices::CheckAndFixDependenciesAsync(
    std::function<void(DependencyStatus)> continuation) {
  DependencyStatus status = options_.dependencyStatus;
  world_->RunOnWorker(options_.dependencyCheckSeconds,
                      [continuation = std::move(continuation), status] { continuation(status); });
}

void LocalCloudServices::SetDefaults(const std::map<std::string, RemoteValue>& defaults) {
  std::lock_guard lock(mutex_);
  // Merges into the earlier defaults: a repeated key takes the new value, and keys not named now
  // stay.
  for (const auto& [k, v] : defaults) defaults_[k] = v;
}

// The checks run from cheapest to dearest, and the parser sees only text that passed the size,
// byte and depth limits. `values` is written only once the whole text has parsed as an object;
// keys it already held and the text does not name are kept.
std::string ParseRemoteConfig(const std::string& text,
                              std::map<std::string, RemoteValue, std::less<>>& values) {
  using Cloud = LocalCloudServices;
  if (text.size() > Cloud::kMaxRemoteConfigBytes) return "is larger than 1 MiB";
  if (std::string problem = RefuseAsJson(text, Cloud::kMaxRemoteConfigDepth); !problem.empty())
    return problem;
  try {
    nlohmann::json j = nlohmann::json::parse(text);
    if (!j.is_object())
      return std::string("holds a JSON ") + j.type_name() + ", not an object of key and value";
    for (auto it = j.begin(); it != j.end(); ++it) values[it.key()] = FromJson(it.value());
  } catch (const nlohmann::json::exception& e) {
    // A syntax error, or a number beyond range such as 1e999.
    return "is not valid JSON (" + ParseErrorText(e) + ")";
  }
  return {};
}

// The cache expiration is ignored, so each call reads the file again.
void LocalCloudServices::FetchAsync(double, std::function<void(bool)> continuation) {
  // The "server" is a JSON file, read on whichever thread asks. A file that cannot serve is a
  // failed fetch: the defaults stay and the caller still hears back.
  const std::string& path = options_.remoteConfigPath;
  // Parsed into a local map, without the lock, so a failed fetch leaves the previously fetched
  // values untouched.
  std::map<std::string, RemoteValue, std::less<>> values;
  std::string problem;
  if (!options_.fetchSucceeds) {
    // A device without network: no file involved, nothing to report.
  } else if (path.empty()) {
    problem = "remote config: no file given";
  } else if (std::string why; auto text = ReadFile(path, why)) {
    problem = ParseRemoteConfig(*text, values);
    if (!problem.empty()) problem = "remote config " + path + " " + problem;
  } else {
    problem = "remote config " + path + " cannot be read (" + why + ")";
  }
  // With fetchSucceeds off, `problem` stays empty and the result is still false: the caller hears
  // of a failure but no warning is given.
  bool ok = options_.fetchSucceeds && problem.empty();
  if (!problem.empty()) options_.warn(problem + "; the built-in defaults stay");
  if (ok) {
    std::lock_guard lock(mutex_);
    fetched_ = std::move(values);
    hasFetched_ = true;
  }
  // Posted after the values are stored, so a continuation that calls ActivateFetched finds them.
  world_->PostToMainThread([continuation = std::move(continuation), ok] { continuation(ok); });
}

// Returns true once per stored fetch; a second call without a new fetch returns false and changes
// nothing. The active set is replaced whole, so a key absent from the newer config falls back to
// its default.
bool LocalCloudServices::ActivateFetched() {
  std::lock_guard lock(mutex_);
  if (!hasFetched_) return false;
  active_ = fetched_;
  hasFetched_ = false;
  return true;
}

// An activated value wins over a default, and an unknown key gives a default-constructed
// RemoteValue. The result is a copy because the maps may change once the lock is released.
RemoteValue LocalCloudServices::GetValue(std::string_view key) const {
  std::lock_guard lock(mutex_);
  if (auto it = active_.find(key); it != active_.end()) return it->second;
  if (auto it = defaults_.find(key); it != defaults_.end()) return it->second;
  return {};
}

void LocalCloudServices::LogEvent(std::string_view name,
                                  const std::vector<EventParameter>& parameters) {
  nlohmann::ordered_json params = nlohmann::ordered_json::object();
  // Parameters keep their order in the entry. A name given twice keeps its first position and its
  // last value.
  for (const auto& p : parameters) std::visit([&](const auto& x) { params[p.name] = x; }, p.value);
  log_->Write("cloud_analytics", name, std::move(params));
}

void LocalCloudServices::CrashLogLine(std::string_view line) {
  log_->Write("crash_log", "log", {{"line", line}});
}

void LocalCloudServices::CrashLogException(std::string_view description) {
  log_->Write("crash_log", "exception", {{"description", description}});
}

void LocalCloudServices::OnTokenReceived(std::function<void(const std::string&)> listener) {
  // Called from the dependency check's worker: only the main thread may start workers.
  world_->PostToMainThread([w = world_, listener = std::move(listener)]() mutable {
    w->RunOnWorker(0.0f, [listener = std::move(listener)] { listener("local-push-token"); });
  });
}

void LocalCloudServices::OnMessageReceived(std::function<void(const PushMessage&)> listener) {
  std::lock_guard lock(mutex_);
  messageListeners_.push_back(std::move(listener));
  // The configured messages are scheduled once, by the first listener. With two listeners and
  // three messages there are three workers, and each delivery calls every listener registered by
  // then; one that registers later misses the messages already delivered.
  if (pushesScheduled_) return;
  pushesScheduled_ = true;
  world_->PostToMainThread([this] {
    for (const ScheduledPush& p : options_.pushMessages)
      world_->RunOnWorker(p.afterSeconds, [this, m = p.message] { Deliver(m); });
  });
}

void LocalCloudServices::PushNow(PushMessage message) {
  world_->RunOnWorker(0.0f, [this, m = std::move(message)] { Deliver(m); });
}

// Runs on a worker. The list is copied under the lock and called outside it, because a listener
// that registers another one would otherwise lock the same non-recursive mutex again and hang.
void LocalCloudServices::Deliver(const PushMessage& message) {
  std::vector<std::function<void(const PushMessage&)>> listeners;
  {
    std::lock_guard lock(mutex_);
    listeners = messageListeners_;
  }
  for (auto& l : listeners) l(message);
}

// ---------------------------------------------------------------------------------------------
// Attribution

void LocalAttribution::TrackEvent(const AttributionEvent& event) {
  nlohmann::ordered_json params;
  params["token"] = event.token();
  nlohmann::ordered_json partners = nlohmann::ordered_json::array();
  // Each parameter becomes a two-element array such as ["key","value"], not an object member, so
  // repeated names all survive in the order given.
  for (const auto& [k, v] : event.partnerParameters()) partners.push_back({k, v});
  params["partnerParameters"] = std::move(partners);
  // Currency is written only beside a revenue; an event without one has neither key.
  if (event.revenue()) {
    params["revenue"] = *event.revenue();
    params["currency"] = event.currency();
  }
  if (!event.transactionId().empty()) params["transactionId"] = event.transactionId();
  log_->Write("attribution", "event", std::move(params));
}

void LocalAttribution::TrackAdRevenue(std::string_view source, std::string_view payload) {
  log_->Write("attribution", "ad_revenue", {{"source", source}, {"payload", payload}});
}

namespace {

AttributionConfig ReadAttributionConfig(const std::string& path) {
  NoteDataSource(path);
  AttributionConfig config;
  // Always throws, and the code below relies on it: `*text` is read right after the check for a
  // missing value.
  auto fail = [&path](const std::string& what) {
    throw std::runtime_error("services config " + path + ": " + what);
  };
  std::string why;
  auto text = ReadFile(path, why);
  if (!text) fail("cannot be read (" + why + ")");
  if (std::string refused = RefuseAsJson(*text, 8); !refused.empty()) fail(refused);
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(*text);
  } catch (const nlohmann::json::exception& e) {
    fail("is not valid JSON (" + ParseErrorText(e) + ")");
  }
  if (!j.is_object()) fail("expected an object");
  // "ads" is accepted as a section but not read here; any other unknown name is an error, so a
  // misspelt section cannot pass silently.
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "attribution" && it.key() != "ads") fail("unknown key /" + it.key());
  if (!j.contains("attribution")) return config;
  const nlohmann::json& a = j["attribution"];
  if (!a.is_object()) fail("/attribution must be an object");
  // Both tokens are optional, and one left out keeps the value AttributionConfig starts with.
  // Length and characters are checked before assignment: "abc123" fits levelCompletedToken but is
  // refused as appToken, which needs 12.
  for (auto it = a.begin(); it != a.end(); ++it) {
    const std::string where = "/attribution/" + it.key();
    if (!it->is_string()) fail(where + " must be text");
    const std::string value = it->get<std::string>();
    if (it.key() == "appToken") {
      if (!IsAlnum(value, 12)) fail(where + " must be 12 letters and digits");
      config.appToken = value;
    } else if (it.key() == "levelCompletedToken") {
      if (!IsAlnum(value, 6)) fail(where + " must be 6 letters and digits");
      config.levelCompletedToken = value;
    } else {
      fail("unknown key " + where);
    }
  }
  return config;
}

}  // namespace

AttributionConfig LoadAttributionConfig(const std::string& path) {
  return *CachedData<AttributionConfig>(path, [&] { return ReadAttributionConfig(path); });
}

// ---------------------------------------------------------------------------------------------
// Social SDK and store review

void LocalSocialSdk::Init(std::function<void()> onInitComplete, std::function<void(bool)>) {
  World* w = world_;
  bool succeeds = options_.socialStartSucceeds;
  // The worker writes through this pointer after Init has returned, so the object must still exist
  // when the worker runs.
  std::atomic<bool>* flag = &initialized_;
  w->RunOnWorker(options_.socialStartSeconds,
                 [w, flag, succeeds, done = std::move(onInitComplete)]() mutable {
                   // Stored before the callback is posted, and paired with the acquire load in
                   // IsInitialized. The callback runs after a failed start too, with the flag
                   // still false, so callers must ask IsInitialized to tell the outcomes apart.
                   if (succeeds) flag->store(true, std::memory_order_release);
                   w->PostToMainThread(std::move(done));
                 });
}

void LocalSocialSdk::ActivateApp() {
  log_->Write("social", "activate_app");
}

void LocalStoreReview::RequestReview() {
  // Later calls do nothing; the same flag makes CanRequestReview answer false.
  if (shown_) return;
  shown_ = true;
  world_->log().Info("store review: rating prompt shown");
}

void InstallLocalSdks(World& world, const SdkOptions& options) {
  // Loaded before any service is set, so a broken file throws while the world is still unchanged.
  // An empty path keeps the configuration's initial values.
  AttributionConfig attribution;
  if (!options.servicesConfigPath.empty())
    attribution = LoadAttributionConfig(options.servicesConfigPath);
  world.SetService(std::make_unique<EventLog>(options.eventLogPath));
  // Taken after the world owns the log, since the services below keep a pointer to this very
  // object.
  EventLog& log = *world.Service<EventLog>();
  world.SetService(std::make_unique<AdImpressionFeed>());
  world.SetService<GameplayAnalyticsSdk>(std::make_unique<LocalGameplayAnalytics>(log));
  world.SetService<CloudServicesSdk>(std::make_unique<LocalCloudServices>(world, log, options));
  world.SetService<AttributionSdk>(std::make_unique<LocalAttribution>(log, attribution));
  world.SetService<SocialSdk>(std::make_unique<LocalSocialSdk>(world, log, options));
  world.SetService<StoreReview>(std::make_unique<LocalStoreReview>(world));
}

}  // namespace stilts
