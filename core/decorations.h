// Small self-contained behaviours that keep scene objects moving: spinners, pulsers, objects
// that face or follow another object, and marker components with no behaviour of their own.
#pragma once

#include "platform/engine.h"
#include "platform/physics.h"

namespace stilts {

/// Spins about its own z axis at `turnSpeed` degrees per second.
class JustRotate : public Behaviour {
 public:
  // A look only: nothing collides with or reads a spinner, so an unseen one is not even ticked.
  JustRotate() { SetTickingOnlyWhenDrawn(true); }
  float turnSpeed = 0;
  void onTick() override;
};

/// Holds its rigid body's spin at `torque` (radians per second about the world axes), so
/// knocks and friction never slow it for longer than one physics step.
class JustRotateWithPyhsics : public Behaviour {
 public:
  Vec3 torque{};
  Ref<Rigidbody> rb;
  void onCreated() override;
  void onPhysicsTick() override;
};

/// Pulses its height scale between 1 and 1 + `maxSize`, on the physics clock.
class JustScale : public Behaviour {
 public:
  float speed = 0;  // scale units per second
  float maxSize = 0;
  float size = 0;          // accumulated pulse position
  float sizePingPong = 0;  // the current y scale
  void onPhysicsTick() override;
};

/// Keeps its forward axis on `target`.
class LookAt : public Behaviour {
 public:
  Ref<GameObject> target;
  void onTick() override;
};

/// Rides along with a racer's height and progress while keeping its own sideways position.
class TargetScript : public Behaviour {
 public:
  Ref<GameObject> plyr;
  void onTick() override;
};

/// Markers placed on scene objects; no code depends on their settings.
class LegScript : public Behaviour {};
class GravityController : public Behaviour {};
class maxScaleUpdater : public Behaviour {};

}  // namespace stilts
