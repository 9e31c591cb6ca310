#include "core/startup.h"

#include <string>

#include "core/format.h"

namespace stilts {

void Startup::onFirstTick() {
  StartRoutine(InitializeAllSDK());
}

Routine Startup::InitializeAllSDK() {
  co_await WaitSeconds{1.0f};

  // Strictly one after another: each one's wait starts only when the previous one is settled.
  for (const StartStep& s : steps) {
    elapsed_ = 0;
    s.initialize(world());
    // The flag is tested before the first wait: a service ready at once costs no frame.
    while (!s.ready(world()) && elapsed_ < s.timeout) {
      co_await NextFrame{};
      elapsed_ += world().time().deltaTime;
    }
    world().log().Info(s.label + " initialized in: " + ShortestDecimal(elapsed_));
  }

  elapsed_ = 0;
  world().LoadScene(kGameScene);
}

}  // namespace stilts
