// Speed lines while a boost runs: thin streaks around the edge of the view rushing past the
// camera. They stand in camera space, have no colliders and draw their randomness from a
// generator of their own; headless (nothing draws) they are never built.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine.h"

namespace stilts {

class Camera;
class MeshRenderer;

class SpeedLines : public Behaviour {
 public:
  Ref<Camera> camera;
  int count = 24;
  /// Metres a second a streak comes at the camera, on top of the racer's own speed.
  float rush = 38;
  /// Seconds to fade in when a boost starts and out once it ends.
  float fadeIn = 0.08f, fadeOut = 0.35f;

  SpeedLines() { SetTickingOnlyWhenDrawn(true); }

  void SetOn(bool on) { on_ = on; }
  float strength() const { return strength_; }

  void onTick() override;

 private:
  struct Streak {
    GameObject* object = nullptr;
    MeshRenderer* renderer = nullptr;
    float angle = 0, radius = 0, depth = 0, length = 0;
  };
  void Build();
  void Respawn(Streak& s, bool anywhere);
  float Random01();

  std::vector<Streak> streaks_;
  bool on_ = false, shown_ = false;
  float strength_ = 0;
  uint64_t rng_ = 0xD1B54A32D192ED03ull;
};

}  // namespace stilts
