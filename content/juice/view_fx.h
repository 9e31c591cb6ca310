// The view's feedback: a short shake when the legs meet a wall and a wider view for a moment on
// a boost. Both are offsets the renderer adds on top of the camera (Camera::viewShake, fovKick):
// the camera's object and every rigid body stay where the race put them. "Reduce motion" in the
// settings turns both off, at once.
#pragma once

#include "platform/engine.h"

namespace stilts {

class Camera;

class ViewFx : public Behaviour {
 public:
  Ref<Camera> camera;
  /// Metres the view moves at the start of a shake, fading out over shakeSeconds.
  float shakeMetres = 0.14f, shakeSeconds = 0.3f;
  /// Extra degrees of view at the start of a boost, easing back over kickSeconds.
  float kickDegrees = 9, kickSeconds = 0.45f;

  ViewFx() { SetTickingOnlyWhenDrawn(true); }

  void Shake() { shake_ = 1; }
  void Kick() { kick_ = 1; }
  bool active() const { return shake_ > 0 || kick_ > 0; }
  /// The saved "Reduce motion" switch.
  bool ReduceMotion();

  void onTick() override;

 private:
  float shake_ = 0, kick_ = 0, clock_ = 0;
};

}  // namespace stilts
