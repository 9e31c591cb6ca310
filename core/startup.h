// The boot scene's behaviour: brings up the services it is handed one after another, each with a
// time limit, then opens the game scene. Core knows no service; the boot scene builder passes
// the list (see services/start_steps.h).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"

namespace stilts {

/// One service the boot brings up: started once, then polled once per frame until it is ready
/// or `timeout` seconds have passed; either way the boot goes on.
struct StartStep {
  /// Names the service in the log line "<label> initialized in: <seconds>".
  std::string label;
  std::function<void(World&)> initialize;
  std::function<bool(World&)> ready;
  float timeout = 5.0f;
};

class Startup : public Behaviour {
 public:
  static constexpr std::string_view kGameScene = "SampleScene";

  /// Boot-screen logos; scene references only.
  Ref<UiRect> quorrinLogo;
  Ref<UiRect> tessalyLogo;
  /// Brought up in this order, each after the previous one is settled; set before the first
  /// frame.
  std::vector<StartStep> steps;

  void onFirstTick() override;
  Routine InitializeAllSDK();

 private:
  float elapsed_ = 0;
};

}  // namespace stilts
