/*
 * Builds the boot list: each step has a name, an action that creates and starts its service, a
 * readiness test and a time limit. The test uses Instance, so the action, which calls Create, must
 * run first.
 */
#include "services/start_steps.h"

#include "services/cloud_services_helper.h"
#include "services/progression_analytics.h"
#include "services/social_sdk_scr.h"

namespace stilts {

std::vector<StartStep> ServiceStartSteps() {
  return {
      {"ProgressionAnalytics", [](World& w) { ProgressionAnalyticsScr::Create(w).Initialize(); },
       [](World& w) { return ProgressionAnalyticsScr::Instance(w).IsInitialized(); },
       kProgressionAnalyticsInitTimeout},
      {"CloudServices", [](World& w) { CloudServicesHelper::Create(w).Initialize(); },
       [](World& w) { return CloudServicesHelper::Instance(w).IsCloudServicesInitialized(); },
       kCloudServicesInitTimeout},
      {"SocialSdk", [](World& w) { SocialSdkScr::Create(w).Initialize(); },
       [](World& w) { return SocialSdkScr::Instance(w).IsInitialized(); }, kSocialSdkInitTimeout},
  };
}

}  // namespace stilts
