// Plays the player's racer through the touch interface from the same probes and rhythm a bot
// uses, so it races like a fair fourth bot. It also taps the start inside the gauge's perfect
// zone, as an attentive player would.
#pragma once

#include "headless/race_driver.h"

namespace stilts {

class PlayerScript;

class Autopilot : public RaceFinger {
 public:
  void OnRaceReady(World& world) override;
  void Drive(World& world, double sinceReady, Vec2 point) override;

 private:
  Ref<PlayerScript> player_;
  bool started_ = false;
  bool scaleUp_ = false;
  int randomInt_ = 0;
  double nextRhythm_ = 0;
  uint64_t probedAtStep_ = 0;
};

}  // namespace stilts
