/*
 * Joins the ad impression feed while the object is active and leaves it on deactivation or
 * destruction. Init is separate: it starts the dependency check, whose callback sets the shared
 * flag, and until then the joined reporter sends ad revenue but no analytics event.
 */
#include "services/impression_analytics.h"

#include "platform/attribution.h"
#include "platform/cloud_services.h"

namespace stilts {

ImpressionAnalytics::ImpressionAnalytics()
    : initialized_(std::make_shared<std::atomic<bool>>(false)) {}

ImpressionReporter ImpressionAnalytics::Reporter() {
  return {&world(), world().Service<CloudServicesSdk>(), world().Service<AttributionSdk>(),
          initialized_};
}

void ImpressionAnalytics::Init() {
  if (IsInitialized()) return;
  CloudServicesSdk* sdk = world().Service<CloudServicesSdk>();
  if (!sdk) return;
  World* w = &world();
  // The continuation touches only the shared flag, so it may outlive this component.
  sdk->CheckAndFixDependenciesAsync([w, flag = initialized_](DependencyStatus status) {
    if (status == DependencyStatus::Available) {
      flag->store(true, std::memory_order_release);
      return;
    }
    std::string line = "Could not resolve all cloud services dependencies: ";
    line += ToString(status);
    w->PostToMainThread([w, line] { w->log().Error(line); });
  });
}

void ImpressionAnalytics::OnImpressionTrackedEvent(const std::string&,
                                                   const ImpressionData& impression) {
  Reporter().Report(impression);
}

void ImpressionAnalytics::onActivated() {
  // A duplicate removes itself at creation and must not report as well.
  if (token_ || !IsRegisteredInstance()) return;
  feed_ = world().Service<AdImpressionFeed>();
  if (!feed_) return;
  // The listener owns a reporter with the service pointers found now and the shared flag, so Init
  // may finish after the join.
  token_ = feed_->Join(
      [reporter = Reporter()](const std::string&, const ImpressionData& d) { reporter.Report(d); });
}

void ImpressionAnalytics::Leave() {
  if (feed_ && token_) feed_->Leave(token_);
  // Zero means not joined, so deactivation followed by destruction leaves only once, and a later
  // activation can join again.
  token_ = 0;
}

void ImpressionAnalytics::onDeactivated() {
  Leave();
}

void ImpressionAnalytics::onDestroyed() {
  Leave();
}

}  // namespace stilts
