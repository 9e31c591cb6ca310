#include "core/startup.h"

#include <string>

#include "core/format.h"
#include "services/cloud_services_helper.h"
#include "services/progression_analytics.h"
#include "services/social_sdk_scr.h"

namespace stilts {

void Startup::onFirstTick() {
  StartRoutine(InitializeAllSDK());
}

Routine Startup::InitializeAllSDK() {
  co_await WaitSeconds{1.0f};

  struct Service {
    const char* label;
    void (*initialize)();
    bool (*ready)();
    float timeout;
  };
  // Strictly one after another: each one's wait starts only when the previous one is settled.
  const Service services[] = {
      {"ProgressionAnalytics", [] { ProgressionAnalyticsScr::Instance().Initialize(); },
       [] { return ProgressionAnalyticsScr::Instance().IsInitialized(); },
       ProgressionAnalyticsInitTimeout},
      {"CloudServices", [] { CloudServicesHelper::Instance().Initialize(); },
       [] { return CloudServicesHelper::Instance().IsCloudServicesInitialized(); },
       CloudServicesInitTimeout},
      {"SocialSdk", [] { SocialSdkScr::Instance().Initialize(); },
       [] { return SocialSdkScr::Instance().IsInitialized(); }, SocialSdkInitTimeout},
  };
  for (const Service& s : services) {
    elapsed_ = 0;
    s.initialize();
    // The flag is tested before the first wait: a service ready at once costs no frame.
    while (!s.ready() && elapsed_ < s.timeout) {
      co_await NextFrame{};
      elapsed_ += world().time().deltaTime;
    }
    world().log().Info(std::string(s.label) + " initialized in: " + ShortestDecimal(elapsed_));
  }

  elapsed_ = 0;
  world().LoadScene(kGameScene);
}

}  // namespace stilts
