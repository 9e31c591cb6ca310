// Whatever stands between the camera and the player's racer (a beam just passed, a long-legged
// bot behind) is drawn see-through, so the racer the player steers is never hidden.
#pragma once

#include <vector>

#include "platform/engine.h"
#include "render/mat4.h"

namespace stilts::render {

class OccluderFade {
 public:
  /// How much of an occluder's colour is kept.
  static constexpr float kAlpha = 0.3f;

  /// Finds the player's racer (tagged "Player") for this frame, seen from `eye`; with none,
  /// nothing fades.
  void Begin(World& world, Vec3 eye);
  /// True when the mesh object `o`, drawn with `model` over mesh-space bounds [lo, hi], stands
  /// between the eye and the player's racer. The racer's own parts never do.
  bool Occludes(const GameObject& o, const Mat4& model, Vec3 lo, Vec3 hi);
  /// The objects faded since Begin, for tests and figures.
  const std::vector<const GameObject*>& faded() const { return faded_; }

 private:
  Ref<GameObject> racer_;
  bool active_ = false;
  Vec3 eye_{};
  Vec3 targets_[2]{};
  std::vector<const GameObject*> faded_;
};

/// True when the segment from `a` to `b` passes through the box [lo, hi] grown by `margin` on
/// every side (all in the same space).
bool SegmentHitsBox(Vec3 a, Vec3 b, Vec3 lo, Vec3 hi, Vec3 margin);

}  // namespace stilts::render
