// The track's finish line, the finish section's speed-up ramp and the boost pads.
#pragma once

#include <vector>

#include "platform/engine.h"
#include "platform/physics.h"

namespace stilts {

class GameManager;

/// Marks a level's finish: registers with the race manager, lines the finish stairs up with
/// itself, and records the first racer whose collider reaches its trigger volume.
class FinishLine : public Behaviour {
 public:
  bool winnerReached = false;
  Ref<GameManager> gM;
  void onFirstTick() override;
  void onZoneEnter(Collider& other) override;
};

/// Switches the speed-up ramp's parts by the remote flag, now and when remote values arrive.
class FinishPart : public Behaviour {
 public:
  std::vector<Ref<GameObject>> accelerateLines;
  bool alternativeRampEnabled = false;
  void onCreated() override;
  void ToggleAlternativeRamp();
  void RemoteConfigReady();
};

/// A boost pad: the player's racer uses its booster values while inside.
class SpeedBooster : public Behaviour {
 public:
  void onZoneEnter(Collider& other) override;
  void onZoneExit(Collider& other) override;
};

}  // namespace stilts
