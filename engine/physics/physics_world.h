// The Bullet side of one World: its own broadphase, dispatcher, solver and dynamics world, the
// records behind every Collider and Rigidbody, and the contact and zone bookkeeping. Nothing here
// is shared between worlds, so worlds on different threads step independently.
//
// Per Step(dt), in this order:
//   1. Colliders whose home changed (re-parenting, a body added or gone) are placed again.
//   2. Static colliders whose transform chain changed are moved (their AABB is refreshed only
//      then; Bullet is told not to recompute static AABBs every step).
//   3. Bodies: a dynamic body whose transform was moved by game code since the last write-back is
//      teleported and its velocities cleared; a kinematic body follows its transform. Compound
//      children whose local position, rotation or scale changed are re-scaled in place
//      (setLocalScaling, updateChildTransform, recalculateLocalAabb, mass properties): the body
//      is not rebuilt and keeps its velocity. Accumulated forces and torques are applied.
//   4. Exactly one Bullet internal step of dt; angular speed is clamped after the internal step.
//   5. Dynamic bodies write their world position and rotation back into their transforms.
//   6. Contacts and zones are collected, then dispatched from a copied list.
//
// Event semantics: onContactEnter on the first step a solid contact exists, onContactStay on
// every step it exists (the first one included, after the enter), onContactExit on the first
// step it is gone. Zones report enter and exit only. A pair is one collider against one collider:
// two children of a compound touching the same tile are two contacts. A collider that leaves the
// simulation (disabled, deactivated, destroyed, moved to another body) gets its exits at once,
// or at the end of the current dispatch when that happens inside a callback.
//
// Mass model: a body's centre of mass is its object's origin; its inertia is summed from its
// solid children (mass shared by volume), so growing legs also make the body harder to spin.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "platform/physics.h"

namespace stilts {

class PhysicsWorld {
 public:
  explicit PhysicsWorld(World& world);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  /// One fixed step (see the top of this file). World::PhysicsPhase calls it after onPhysicsTick.
  void Step(float dt);

  /// Closest hit along the ray, as Physics::Raycast documents.
  std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                    bool hitTriggers) const;

  /// Collision objects currently in the Bullet world (bodies count once): for tests and tools.
  int objectCount() const;

  // Component plumbing, called by Collider and Rigidbody.
  void Attach(Collider& c);
  /// Enabled flag, active state or trigger flag changed.
  void Refresh(Collider& c);
  /// Size, radius, height, centre or mesh changed.
  void ShapeChanged(Collider& c);
  /// `deliverExits`: the object is being destroyed (exits go out); false from destructors.
  void Detach(Collider& c, bool deliverExits);
  Rigidbody* BodyOf(const Collider& c) const;

  void Attach(Rigidbody& rb);
  /// Active state or kinematic flag changed.
  void Refresh(Rigidbody& rb);
  void Detach(Rigidbody& rb, bool deliverExits);
  void MassChanged(Rigidbody& rb);
  void MaterialChanged(Rigidbody& rb);
  void AddForce(Rigidbody& rb, Vec3 force, ForceMode mode);
  void AddTorque(Rigidbody& rb, Vec3 torque, ForceMode mode);
  Vec3 Velocity(const Rigidbody& rb) const;
  void SetVelocity(Rigidbody& rb, Vec3 v);
  Vec3 AngularVelocity(const Rigidbody& rb) const;
  void SetAngularVelocity(Rigidbody& rb, Vec3 w);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace stilts
