// Keeps a UI element over a point of the 3D world (racer names and rank numbers).
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"

namespace stilts {

class Camera;

class WorldLabel : public Behaviour {
 public:
  WorldLabel() { SetTickingOnlyWhenDrawn(true); }
  Ref<GameObject> target;
  Vec3 offset{0, 2.5f, 0};
  void onTick() override;
  /// Canvas position of a world point seen by `camera`; false when behind it.
  static bool Project(const Camera& camera, Vec3 worldPoint, Vec2& canvas);
  /// The canvas box around every drawn unit-box mesh under `root` (a racer's parts), projected as
  /// Project does; false when a corner is behind the camera or nothing is drawn.
  static bool ScreenBox(const Camera& camera, GameObject& root, Rect& box);

 private:
  Ref<Camera> camera_;  // found once: a scene-wide search every frame is far too slow
};

}  // namespace stilts
