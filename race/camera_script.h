// The follow camera: glides after a target point and keeps the player's racer in view.
#pragma once

#include "platform/engine.h"

namespace stilts {

/// Sits on the main camera. When `target` is `target1` the camera eases its rotation toward
/// `looker`, which faces the player's racer; otherwise it faces the racer directly. Where the
/// racer stands in the picture comes from the targets' placing and the camera's lens.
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
  /// The lens shift (Camera::lensShiftX, lensShiftY) before a race and in one, in shares of the
  /// half height of a 9:16 view on both axes, so that it frames alike in any window: the start
  /// shows the field above the menus, the race puts the racer low with the track ahead above
  /// it. The lens eases from one to the other at `lookSpeed`.
  Vec2 startShift{};
  Vec2 raceShift{};
  Vec2 shift() const { return shift_; }

  void onCreated() override;
  void onFirstTick() override;
  void onTick() override;

 private:
  void FrameLens(float dt);
  Vec2 shift_{};
};

}  // namespace stilts
