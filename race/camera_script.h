// The follow camera: glides after a target point and keeps the player's racer in view.
#pragma once

#include "platform/engine.h"

namespace stilts {

/// Sits on the main camera. When `target` is `target1` the camera eases its rotation toward
/// `looker`, which faces the player; otherwise it faces the player directly.
class CameraScript : public Behaviour {
 public:
  Ref<GameObject> target;   // the point the camera moves toward
  Ref<GameObject> target1;  // the start point; also selects the smooth look mode
  float followSpeed = 0;    // share of the remaining distance covered per second
  Ref<GameObject> player;   // found by tag at first tick
  /// `target1`'s world position when the camera was created: where each race starts it.
  Vec3 firstTransform{};
  Ref<GameObject> looker;  // turns toward the player; the camera turns toward its rotation
  float lookSpeed = 0;     // share of the remaining turn covered per second

  void onCreated() override;
  void onFirstTick() override;
  void onTick() override;
};

}  // namespace stilts
