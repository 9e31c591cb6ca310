// The follow camera: glides after a target point and keeps the player's racer in view.
#pragma once

#include "platform/engine.h"

namespace stilts {

/// Sits on the main camera. When `target` is `target1` the camera eases its rotation toward
/// `looker`, which faces the player's look-ahead point; otherwise it faces that point directly.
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
  /// Where the camera aims in a race, from the player's racer: a point down the track puts the
  /// racer low in the picture with the walls coming at it in view above.
  Vec3 lookAhead{};
  /// Where it aims before the start: the field, high enough in the picture to stand clear of
  /// the menus below it.
  Vec3 startLook{};

  void onCreated() override;
  void onFirstTick() override;
  void onTick() override;
};

}  // namespace stilts
