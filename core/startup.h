// The boot scene's behaviour: brings up the analytics adapter, the cloud services and the
// social SDK adapter one after another, each with a time limit, then opens the game scene.
#pragma once

#include <string_view>

#include "platform/engine.h"
#include "platform/ui.h"

namespace stilts {

class Startup : public Behaviour {
 public:
  static constexpr float ProgressionAnalyticsInitTimeout = 5.0f;
  static constexpr float CloudServicesInitTimeout = 5.0f;
  static constexpr float SocialSdkInitTimeout = 5.0f;
  static constexpr std::string_view kGameScene = "SampleScene";

  /// Boot-screen logos; scene references only.
  Ref<UiRect> quorrinLogo;
  Ref<UiRect> tessalyLogo;

  void onFirstTick() override;
  Routine InitializeAllSDK();

 private:
  float elapsed_ = 0;
};

}  // namespace stilts
