// Rigid bodies, colliders, contacts, trigger volumes and ray casts.
//
// A Rigidbody owns one compound shape made of the colliders on its own object and on its child
// objects (recursively, stopping at children that have a Rigidbody of their own). Colliders on
// objects without a body above them are static. Changing a child's local scale re-scales its
// shape before the next step without rebuilding the body or losing its velocity (the legs).
//
// Callbacks run after each physics step, from a copied list, on every Behaviour of the objects
// involved: the collider's own object and, for a compound, the body's object. Disabling a
// collider or destroying its object ends its contacts and zones (exit is delivered).
// A contact is one collider against one collider: enter on the first step they touch, stay on
// every step they touch (the first one included, after the enter), exit on the first step they
// no longer do. A body whose two children touch the same tile has two contacts with it.
#pragma once

#include <optional>
#include <vector>

#include "platform/engine.h"

namespace stilts {

enum class ForceMode {
  /// Integrated over the step: velocity change = force × step ÷ mass.
  Force,
  /// Applied at once: velocity change = impulse ÷ mass.
  Impulse,
};

class Rigidbody;
class PhysicsWorld;
namespace phys {
struct ColliderRec;
struct BodyRec;
}  // namespace phys

/// Base of every collider. Centre and size are in the object's local frame.
class Collider : public Component {
 public:
  ~Collider() override;
  /// A trigger volume reports zone enter/exit and does not push bodies.
  bool isTrigger() const { return isTrigger_; }
  void SetTrigger(bool trigger);
  /// A disabled collider is out of the simulation and of ray casts.
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  Vec3 center() const { return center_; }
  void SetCenter(Vec3 c);
  /// The body this collider is part of, or nullptr for a static collider.
  Rigidbody* attachedRigidbody() const;

 protected:
  void OnAttach() override;
  void OnActiveChanged(bool active) override;
  void OnDestroying() override;
  void Changed();

 private:
  friend class PhysicsWorld;
  // The physics world's record of this collider; null while it has none.
  phys::ColliderRec* record_ = nullptr;
  bool isTrigger_ = false;
  bool enabled_ = true;
  Vec3 center_{};
};

class BoxCollider final : public Collider {
 public:
  /// Full extents in local units (before the object's scale).
  Vec3 size() const { return size_; }
  void SetSize(Vec3 s) {
    size_ = s;
    Changed();
  }

 private:
  Vec3 size_ = Vec3::One();
};

class SphereCollider final : public Collider {
 public:
  float radius() const { return radius_; }
  void SetRadius(float r) {
    radius_ = r;
    Changed();
  }

 private:
  float radius_ = 0.5f;
};

/// A capsule along the local y axis.
class CapsuleCollider final : public Collider {
 public:
  float radius() const { return radius_; }
  float height() const { return height_; }
  void SetRadius(float r) {
    radius_ = r;
    Changed();
  }
  /// Total height including both caps.
  void SetHeight(float h) {
    height_ = h;
    Changed();
  }

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
};

/// A static triangle mesh (track pieces, ramps). Only valid without a Rigidbody.
class MeshCollider final : public Collider {
 public:
  const std::vector<Vec3>& vertices() const { return vertices_; }
  const std::vector<int>& indices() const { return indices_; }
  void SetMesh(std::vector<Vec3> vertices, std::vector<int> indices) {
    vertices_ = std::move(vertices);
    indices_ = std::move(indices);
    Changed();
  }

 private:
  std::vector<Vec3> vertices_;
  std::vector<int> indices_;
};

/// A dynamic or kinematic body; add it before the object's colliders or after, either works.
/// Bodies are root objects. Moving a dynamic body's transform from game code teleports it at the
/// next step and clears its velocities; a velocity set after the move is kept.
class Rigidbody final : public Component {
 public:
  ~Rigidbody() override;
  float mass() const { return mass_; }
  void SetMass(float m);
  /// A kinematic body follows its transform and is not moved by forces. Switching back to
  /// dynamic keeps the transform and starts from rest.
  bool isKinematic() const { return isKinematic_; }
  void SetKinematic(bool kinematic);

  void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
  void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);

  Vec3 velocity() const;
  void SetVelocity(Vec3 v);
  /// Radians per second about the world axes.
  Vec3 angularVelocity() const;
  void SetAngularVelocity(Vec3 w);
  /// Cap on the angular speed in radians per second, enforced after every internal step.
  float maxAngularVelocity() const { return maxAngularVelocity_; }
  void SetMaxAngularVelocity(float w) { maxAngularVelocity_ = w; }
  /// Linear and angular damping (0 = none).
  void SetDamping(float linear, float angular);
  /// Per-axis freedom, 0 (locked) or 1 (free), of movement and of rotation about the world axes.
  /// A racer keeps its lane and only rolls about x: linear (0, 1, 1), angular (1, 0, 0).
  void SetFreedom(Vec3 linear, Vec3 angular);
  void SetFriction(float friction);

 protected:
  void OnAttach() override;
  void OnActiveChanged(bool active) override;
  void OnDestroying() override;

 private:
  // The physics world's record of this body; null while it has none.
  phys::BodyRec* record_ = nullptr;
  float mass_ = 1.0f;
  bool isKinematic_ = false;
  float maxAngularVelocity_ = 7.0f;
  float linearDamping_ = 0.0f;
  float angularDamping_ = 0.05f;
  float friction_ = 0.6f;
  Vec3 linearFreedom_ = Vec3::One();
  Vec3 angularFreedom_ = Vec3::One();
  friend class PhysicsWorld;
};

struct ContactPoint {
  Vec3 point;   // world space
  Vec3 normal;  // from the other collider toward this one
  float separation = 0;
};

/// One solid contact as seen from the receiving behaviour's object.
struct Contact {
  /// This side's collider and the other side's.
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
  GameObject* otherObject() const { return otherCollider ? &otherCollider->gameObject() : nullptr; }
  std::vector<ContactPoint> points;
};

struct RaycastHit {
  Collider* collider = nullptr;
  GameObject* object() const { return collider ? &collider->gameObject() : nullptr; }
  Vec3 point;
  Vec3 normal;
  float distance = 0;
};

namespace Physics {
/// Closest hit along the ray in `world` (a behaviour passes its own), or nothing. Hits
/// trigger volumes unless `hitTriggers` is false. `direction` need not be unit length. A collider
/// the ray starts inside is not hit.
std::optional<RaycastHit> Raycast(World& world, Vec3 origin, Vec3 direction, float maxDistance,
                                  bool hitTriggers = true);
}  // namespace Physics

}  // namespace stilts
