// Collider and Rigidbody: thin handles onto their records in the world's PhysicsWorld.
#include <cmath>

#include "engine/world_state.h"

namespace stilts {

// ---------------------------------------------------------------------------------------------
// Collider

// A record outlives neither its component nor its world: whichever goes first clears `record_`.
Collider::~Collider() {
  // Passes false so that no exit callbacks run from a destructor. After OnDestroying the record is
  // already gone and this does nothing.
  if (record_) PhysicsOf(world()).Detach(*this, false);
}

// The record is made here and not in a constructor, because GameObject::Attach sets the owner and
// world just before this call.
void Collider::OnAttach() {
  PhysicsOf(world()).Attach(*this);
}

// The argument can be ignored: Refresh looks up the current state itself.
void Collider::OnActiveChanged(bool) {
  if (record_) PhysicsOf(world()).Refresh(*this);
}

void Collider::OnDestroying() {
  // Passes true, as the component is still whole and contacts can be told that they end.
  if (record_) PhysicsOf(world()).Detach(*this, true);
}

// Shared path for shape edits. Without a record the new value just stays in its field.
void Collider::Changed() {
  if (record_) PhysicsOf(world()).ShapeChanged(*this);
}

void Collider::SetTrigger(bool trigger) {
  if (trigger == isTrigger_) return;
  isTrigger_ = trigger;
  if (record_) PhysicsOf(world()).Refresh(*this);
}

void Collider::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (record_) PhysicsOf(world()).Refresh(*this);
}

void Collider::SetCenter(Vec3 c) {
  center_ = c;
  Changed();
}

// Null also while the collider has no record.
Rigidbody* Collider::attachedRigidbody() const {
  return record_ ? PhysicsOf(world()).BodyOf(*this) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Rigidbody

Rigidbody::~Rigidbody() {
  if (record_) PhysicsOf(world()).Detach(*this, false);
}

// Attach reads mass, damping, friction and freedom from the fields, so values set before this
// point still count.
void Rigidbody::OnAttach() {
  PhysicsOf(world()).Attach(*this);
}

// Activation and deactivation both end in Refresh, which does nothing if the body is already where
// it should be.
void Rigidbody::OnActiveChanged(bool) {
  if (record_) PhysicsOf(world()).Refresh(*this);
}

void Rigidbody::OnDestroying() {
  if (record_) PhysicsOf(world()).Detach(*this, true);
}

// NaN, infinity, zero and negative values all become 1e-6, so SetMass(-5) stores 1e-6.
void Rigidbody::SetMass(float m) {
  // Bullet reads mass 0 as static; a body stays a body.
  mass_ = std::isfinite(m) && m > 1e-6f ? m : 1e-6f;
  if (record_) PhysicsOf(world()).MassChanged(*this);
}

void Rigidbody::SetKinematic(bool kinematic) {
  if (kinematic == isKinematic_) return;
  // Stored before Refresh, which finds the change by comparing this flag with the record's.
  isKinematic_ = kinematic;
  if (record_) PhysicsOf(world()).Refresh(*this);
}

// Without a record the push is dropped, not kept for later.
void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
  if (record_) PhysicsOf(world()).AddForce(*this, force, mode);
}

void Rigidbody::AddTorque(Vec3 torque, ForceMode mode) {
  if (record_) PhysicsOf(world()).AddTorque(*this, torque, mode);
}

// Reads the live value from Bullet, and zero without a record.
Vec3 Rigidbody::velocity() const {
  return record_ ? PhysicsOf(world()).Velocity(*this) : Vec3{};
}

void Rigidbody::SetVelocity(Vec3 v) {
  if (record_) PhysicsOf(world()).SetVelocity(*this, v);
}

Vec3 Rigidbody::angularVelocity() const {
  return record_ ? PhysicsOf(world()).AngularVelocity(*this) : Vec3{};
}

void Rigidbody::SetAngularVelocity(Vec3 w) {
  if (record_) PhysicsOf(world()).SetAngularVelocity(*this, w);
}

// Both are rates per second, not fractions: 0 means no damping, and values above 1 are valid.
void Rigidbody::SetDamping(float linear, float angular) {
  linearDamping_ = linear;
  angularDamping_ = angular;
  if (record_) PhysicsOf(world()).MaterialChanged(*this);
}

// Per-axis factors on Bullet's response: 0 locks an axis, 1 leaves it free.
void Rigidbody::SetFreedom(Vec3 linear, Vec3 angular) {
  linearFreedom_ = linear;
  angularFreedom_ = angular;
  if (record_) PhysicsOf(world()).MaterialChanged(*this);
}

void Rigidbody::SetFriction(float friction) {
  friction_ = friction;
  if (record_) PhysicsOf(world()).MaterialChanged(*this);
}

// ---------------------------------------------------------------------------------------------
// Ray casts

std::optional<RaycastHit> Physics::Raycast(World& world, Vec3 origin, Vec3 direction,
                                           float maxDistance, bool hitTriggers) {
  return PhysicsOf(world).Raycast(origin, direction, maxDistance, hitTriggers);
}

}  // namespace stilts
