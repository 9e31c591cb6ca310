// Colliders and bodies on Bullet: placement, compound re-scaling, stepping, contacts and zones.
#include "engine/physics_world.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace stilts {
namespace phys {

constexpr float kGravity = -9.81f;
// No shape dimension goes below this: Bullet divides by scalings and box extents.
constexpr float kMinExtent = 1e-3f;
constexpr float kBoxMargin = 0.04f;
// Bullet multiplies the two frictions of a pair; scenery at 1 makes a body's own friction the
// friction of its contact with the track.
constexpr float kSceneryFriction = 1.0f;
// A ray of unbounded length is cut here: Bullet's ray tests lose precision far beyond the track.
constexpr float kMaxRayLength = 1e4f;
constexpr float kMinMass = 1e-6f;

// Tags in btCollisionObject::getUserIndex().
enum ObjectKind : int { kStatic = 1, kBody = 2, kAttached = 3 };

// Built in a register: assembled from three scalar stores, a vector that Bullet then reads whole
// stalls store forwarding, which showed up as the largest cost of re-scaling the legs.
inline btVector3 ToBt(Vec3 v) {
#ifdef BT_USE_SSE_IN_API
  return btVector3(_mm_setr_ps(v.x, v.y, v.z, 0.0f));
#else
  return {v.x, v.y, v.z};
#endif
}
inline Vec3 FromBt(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(Quat q) {
  return {q.x, q.y, q.z, q.w};
}
inline Quat FromBt(const btQuaternion& q) {
  return {q.x(), q.y(), q.z(), q.w()};
}
inline Vec3 Abs(Vec3 v) {
  return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}
inline Vec3 AtLeast(Vec3 v, float m) {
  return {std::max(v.x, m), std::max(v.y, m), std::max(v.z, m)};
}
inline float MaxOf(Vec3 v) {
  return std::max(v.x, std::max(v.y, v.z));
}

struct BodyRec;

// The behaviours of one object, cached: components are only ever added, so a changed count is
// the only thing that makes the list stale.
struct Receivers {
  GameObject* object = nullptr;
  size_t seen = static_cast<size_t>(-1);
  std::vector<Behaviour*> list;

  const std::vector<Behaviour*>& Get() {
    const auto& comps = object->components();
    if (comps.size() != seen) {
      list.clear();
      for (const auto& c : comps)
        if (auto* b = dynamic_cast<Behaviour*>(c.get())) list.push_back(b);
      seen = comps.size();
    }
    return list;
  }
};

// One link of the parent chain a placement was computed from. Re-parenting bumps the moved
// transform's version, so walking the links bottom-up never follows a stale parent.
struct Link {
  const Transform* t;
  uint32_t version;
};

enum class Place { None, Static, Child, Attached };
enum class ShapeKind { Box, Sphere, Capsule, Mesh };

struct ColliderRec {
  Collider* collider = nullptr;
  uint32_t id = 0;
  ShapeKind kind = ShapeKind::Box;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleIndexVertexArray> meshArray;
  std::vector<float> meshVertices;
  std::vector<int> meshIndices;

  Place place = Place::None;
  BodyRec* body = nullptr;                    // home while a Child or Attached
  std::unique_ptr<btCollisionObject> object;  // Static and Attached
  int childIndex = -1;                        // Child: index in the body's compound
  bool trigger = false;                       // as placed
  bool detached = false;                      // the component is gone or going
  bool shapeDirty = true;                     // the collider's own dimensions changed
  bool pendingPlace = false;
  uint32_t generation = 0;  // bumps whenever it leaves the simulation
  size_t watch = 0;         // Static: index in PhysicsWorld::Impl::statics
  std::vector<Link> chain;  // own transform up to (not including) the body, or to the root
  btTransform local = btTransform::getIdentity();  // in the body frame, or the world (Static)
  Vec3 scale{1, 1, 1};                             // lossy scale the shape was built for
  float margin = kBoxMargin;                       // Box: as set on the shape
  float volume = 0;                                // solid children share the mass by volume
  btVector3 unitInertia{0, 0, 0};                  // about its own centre, per unit mass
  Receivers receivers;
};

struct BodyRec {
  Rigidbody* rb = nullptr;
  Transform* transform = nullptr;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> body;
  std::vector<ColliderRec*> children;  // compound order
  std::vector<ColliderRec*> attached;  // trigger colliders riding along
  bool inWorld = false;
  bool kinematic = false;  // as applied to Bullet
  bool detached = false;
  bool massDirty = true;
  float mass = 1;
  uint32_t writtenVersion = 0;
  Vec3 writtenPos{};
  Quat writtenRot{};
  Vec3 scale{1, 1, 1};  // the body object's lossy scale, as its children were built for
  Vec3 force{}, torque{};
  Receivers receivers;
};

enum class ChainState { Same, Moved, Restructured };

ChainState CheckChain(std::vector<Link>& chain, const Transform* terminal) {
  ChainState state = ChainState::Same;
  for (size_t i = 0; i < chain.size(); ++i) {
    Link& l = chain[i];
    if (l.t->version() == l.version) continue;
    const Transform* expected = i + 1 < chain.size() ? chain[i + 1].t : terminal;
    if (l.t->parent() != expected) return ChainState::Restructured;
    state = ChainState::Moved;
  }
  return state;
}

// The frame of `o` in `terminal`'s unscaled frame (the world when null) and its lossy scale.
void Compose(const Transform& o, const Transform* terminal, btTransform& frame, Vec3& scale,
             std::vector<Link>& chain) {
  btVector3 pos(0, 0, 0);
  btQuaternion rot(0, 0, 0, 1);
  Vec3 s{1, 1, 1};
  chain.clear();
  for (const Transform* t = &o; t && t != terminal; t = t->parent()) {
    chain.push_back({t, t->version()});
    btQuaternion lr = ToBt(t->localRotation());
    Vec3 ls = t->localScale();
    pos = ToBt(t->localPosition()) + quatRotate(lr, ToBt(ls) * pos);
    rot = lr * rot;
    s = Scale(ls, s);
  }
  if (terminal) {
    Vec3 bs = terminal->lossyScale();
    pos *= ToBt(bs);
    s = Scale(bs, s);
  }
  frame.setOrigin(pos);
  frame.setRotation(rot.normalized());
  scale = s;
}

// The polled part of a static's parent chain, kept flat so that the per-step check reads one
// array front to back: its own transform and its parent. Deeper chains are checked in full.
struct StaticWatch {
  const Transform* own;
  const Transform* parent;
  uint32_t ownVersion;
  uint32_t parentVersion;
  ColliderRec* rec;
  bool deep;
};

}  // namespace phys

using namespace phys;

btDefaultCollisionConstructionInfo PoolSizes() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 512;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
  return info;
}

struct PhysicsWorld::Impl {
  explicit Impl(World& w) : world(w) {
    dynamics.setGravity(btVector3(0, kGravity, 0));
    // Static pieces get their AABB refreshed only when they move.
    dynamics.setForceUpdateAllAabbs(false);
    dynamics.setInternalTickCallback(&Impl::AfterInternalStep, this, false);
  }
  ~Impl();

  World& world;
  // Pools sized for a race: the defaults allocate and clear megabytes per world.
  btDefaultCollisionConfiguration config{PoolSizes()};
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config};

  std::vector<std::unique_ptr<ColliderRec>> colliders;
  std::vector<std::unique_ptr<BodyRec>> bodies;  // registration order
  std::vector<StaticWatch> statics;              // placed as Static
  std::vector<ColliderRec*> dirtyStatics;        // their own dimensions changed
  std::vector<ColliderRec*> pendingPlace;
  std::vector<ColliderRec*> rehome;
  // Records of detached components live until the next step: a callback may still hold them.
  std::vector<std::unique_ptr<ColliderRec>> deadColliders;
  std::vector<std::unique_ptr<BodyRec>> deadBodies;
  uint32_t nextId = 1;
  // Some body's broadphase box may not match its pose or compound: refreshed before a ray cast.
  bool aabbsStale = false;

  // Contacts and zones.
  struct RawPoint {
    uint64_t key;
    uint32_t seq;
    ColliderRec* a;  // lower id
    ColliderRec* b;
    bool zone;
    btVector3 onA, onB, normalToA;
    float distance;
  };
  struct Pair {
    uint64_t key;
    ColliderRec* a;
    ColliderRec* b;
    bool zone;
    bool fresh;
    bool announced;       // its enter went out: only then does it get an exit
    uint32_t begin, end;  // into raw
  };
  enum class EventKind { ContactEnter, ContactStay, ContactExit, ZoneEnter, ZoneExit };
  struct Event {
    EventKind kind;
    ColliderRec* a;
    ColliderRec* b;
    uint32_t genA, genB;
    uint32_t begin, end;
    bool removal;
  };
  std::vector<RawPoint> raw;
  std::vector<Pair> ongoing, current;
  std::vector<Event> events;
  bool dispatching = false;
  bool holding = false;  // inside Step before the dispatch: exits wait for it
  Contact scratch;

  // -------------------------------------------------------------------------------------------
  // Shapes

  bool Wanted(const ColliderRec& r) const {
    const Collider& c = *r.collider;
    return !r.detached && c.enabled() && c.gameObject().activeInHierarchy();
  }

  BodyRec* FindHome(const GameObject& o) const {
    for (const Transform* t = &o.transform(); t; t = t->parent())
      if (Rigidbody* rb = t->gameObject().GetComponent<Rigidbody>()) {
        auto* b = static_cast<BodyRec*>(rb->internal);
        if (b && !b->detached) return b;
      }
    return nullptr;
  }

  bool EnsureShape(ColliderRec& r) {
    if (r.shape) return true;
    switch (r.kind) {
      case ShapeKind::Box:
        r.shape = std::make_unique<btBoxShape>(btVector3(1, 1, 1));
        break;
      case ShapeKind::Sphere:
        r.shape = std::make_unique<btSphereShape>(1.0f);
        break;
      case ShapeKind::Capsule:
        // Unit radius and unit half height: the scaling is then the final radius and half height.
        r.shape = std::make_unique<btCapsuleShape>(1.0f, 2.0f);
        break;
      case ShapeKind::Mesh:
        return BuildMesh(r);
    }
    r.shapeDirty = true;
    return true;
  }

  bool BuildMesh(ColliderRec& r) {
    const auto& mc = static_cast<const MeshCollider&>(*r.collider);
    const auto& v = mc.vertices();
    const auto& idx = mc.indices();
    if (idx.empty()) return false;
    std::string bad;
    if (idx.size() % 3 != 0) bad = "its index count is not a multiple of 3";
    for (int i : idx)
      if (i < 0 || static_cast<size_t>(i) >= v.size()) {
        bad = "an index is outside its " + std::to_string(v.size()) + " vertices";
        break;
      }
    if (!bad.empty()) {
      world.log().Error("MeshCollider on '" + r.collider->gameObject().name() +
                        "' is left out of the simulation: " + bad);
      return false;
    }
    r.meshVertices.clear();
    for (Vec3 p : v) r.meshVertices.insert(r.meshVertices.end(), {p.x, p.y, p.z});
    r.meshIndices = idx;
    r.meshArray = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(r.meshIndices.size() / 3), r.meshIndices.data(), 3 * sizeof(int),
        static_cast<int>(v.size()), r.meshVertices.data(), 3 * sizeof(float));
    r.shape = std::make_unique<btBvhTriangleMeshShape>(r.meshArray.get(), true);
    r.shapeDirty = true;
    return true;
  }

  // Sizes the shape for the collider's own dimensions under `scale`. False when nothing changed.
  bool ApplyDimensions(ColliderRec& r, Vec3 scale) {
    if (!r.shapeDirty && scale == r.scale) return false;
    r.shapeDirty = false;
    r.scale = scale;
    Vec3 s = Abs(scale);
    switch (r.kind) {
      case ShapeKind::Box: {
        Vec3 h = AtLeast(Scale(static_cast<const BoxCollider&>(*r.collider).size(), s) * 0.5f,
                         kMinExtent);
        auto* box = static_cast<btBoxShape*>(r.shape.get());
        box->setLocalScaling(ToBt(h));
        // A margin thicker than the box would turn it inside out.
        float margin = std::min(kBoxMargin, 0.25f * std::min(h.x, std::min(h.y, h.z)));
        if (margin != r.margin) box->setMargin(r.margin = margin);
        r.volume = 8 * h.x * h.y * h.z;
        r.unitInertia =
            btVector3(h.y * h.y + h.z * h.z, h.x * h.x + h.z * h.z, h.x * h.x + h.y * h.y) / 3.0f;
        break;
      }
      case ShapeKind::Sphere: {
        float rad = std::max(static_cast<const SphereCollider&>(*r.collider).radius() * MaxOf(s),
                             kMinExtent);
        static_cast<btSphereShape*>(r.shape.get())->setUnscaledRadius(rad);
        r.volume = 4.0f / 3.0f * kPi * rad * rad * rad;
        r.unitInertia = btVector3(1, 1, 1) * (0.4f * rad * rad);
        break;
      }
      case ShapeKind::Capsule: {
        const auto& cc = static_cast<const CapsuleCollider&>(*r.collider);
        float rad = std::max(cc.radius() * std::max(s.x, s.z), kMinExtent);
        float half = std::max(0.5f * cc.height() * s.y - rad, kMinExtent);
        r.shape->setLocalScaling(btVector3(rad, half, rad));
        r.volume = kPi * rad * rad * (2 * half) + 4.0f / 3.0f * kPi * rad * rad * rad;
        r.shape->calculateLocalInertia(1.0f, r.unitInertia);
        break;
      }
      case ShapeKind::Mesh: {
        btVector3 ms = ToBt(AtLeast(s, kMinExtent));
        if (!(r.shape->getLocalScaling() == ms)) r.shape->setLocalScaling(ms);
        r.volume = 0;
        r.unitInertia = btVector3(0, 0, 0);
        break;
      }
    }
    return true;
  }

  // Recomputes where the shape sits (in the body frame, or the world for a static). False when
  // neither its frame nor its dimensions changed.
  bool UpdatePlacement(ColliderRec& r, const Transform* terminal) {
    btTransform frame;
    Vec3 scale;
    Compose(r.collider->transform(), terminal, frame, scale, r.chain);
    return Apply(r, frame, scale);
  }

  // The same for a collider whose object's frame is already known.
  bool Apply(ColliderRec& r, const btTransform& frame, Vec3 scale) {
    bool resized = ApplyDimensions(r, scale);
    const btMatrix3x3& basis = frame.getBasis();
    btVector3 origin = frame.getOrigin() + basis * ToBt(Scale(scale, r.collider->center()));
    if (!resized && origin == r.local.getOrigin() && basis == r.local.getBasis()) return false;
    r.local.setBasis(basis);
    r.local.setOrigin(origin);
    return true;
  }

  // -------------------------------------------------------------------------------------------
  // Placement

  void Place(ColliderRec& r) {
    if (r.place != Place::None || !Wanted(r)) return;
    if (!EnsureShape(r)) return;
    GameObject& obj = r.collider->gameObject();
    BodyRec* home = FindHome(obj);
    r.trigger = r.collider->isTrigger();
    r.shapeDirty = true;
    if (!home) {
      UpdatePlacement(r, nullptr);
      r.object = std::make_unique<btCollisionObject>();
      btCollisionObject& o = *r.object;
      o.setCollisionShape(r.shape.get());
      o.setWorldTransform(r.local);
      o.setFriction(kSceneryFriction);
      if (r.trigger)
        o.setCollisionFlags(o.getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
      o.setUserIndex(kStatic);
      o.setUserPointer(&r);
      dynamics.addCollisionObject(&o, btBroadphaseProxy::StaticFilter,
                                  btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
      // Sleeping statics are skipped by the per-step AABB update.
      o.forceActivationState(ISLAND_SLEEPING);
      r.watch = statics.size();
      statics.push_back({});
      Watch(r);
      r.place = Place::Static;
      return;
    }
    if (r.kind == ShapeKind::Mesh) {
      world.log().Warning("MeshCollider on '" + obj.name() +
                          "' is under a Rigidbody: triangle meshes are static only; ignored");
      return;
    }
    UpdatePlacement(r, home->transform);
    r.body = home;
    if (r.trigger) {
      r.object = std::make_unique<btCollisionObject>();
      btCollisionObject& o = *r.object;
      o.setCollisionShape(r.shape.get());
      o.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                          btCollisionObject::CF_NO_CONTACT_RESPONSE);
      o.setUserIndex(kAttached);
      o.setUserPointer(&r);
      o.setIgnoreCollisionCheck(home->body.get(), true);
      home->body->setIgnoreCollisionCheck(&o, true);
      o.setWorldTransform(home->body->getWorldTransform() * r.local);
      if (home->inWorld) AddAttached(r);
      home->attached.push_back(&r);
      r.place = Place::Attached;
    } else {
      home->compound->addChildShape(r.local, r.shape.get());
      r.childIndex = static_cast<int>(home->children.size());
      home->children.push_back(&r);
      home->massDirty = true;
      aabbsStale = true;  // the body's broadphase box still has the old compound
      r.place = Place::Child;
    }
  }

  void AddAttached(ColliderRec& r) {
    dynamics.addCollisionObject(r.object.get(), btBroadphaseProxy::DefaultFilter,
                                btBroadphaseProxy::AllFilter);
    r.object->forceActivationState(DISABLE_DEACTIVATION);
  }

  // Takes the collider out of the simulation; its ongoing contacts and zones end.
  void Unplace(ColliderRec& r, bool deliver, bool detaching) {
    switch (r.place) {
      case Place::None:
        return;
      case Place::Static:
        dynamics.removeCollisionObject(r.object.get());
        r.object.reset();
        statics[r.watch] = statics.back();
        statics[r.watch].rec->watch = r.watch;
        statics.pop_back();
        std::erase(dirtyStatics, &r);
        break;
      case Place::Attached:
        if (r.body->inWorld) dynamics.removeCollisionObject(r.object.get());
        r.body->body->setIgnoreCollisionCheck(r.object.get(), false);
        r.object.reset();
        std::erase(r.body->attached, &r);
        break;
      case Place::Child: {
        BodyRec& b = *r.body;
        int i = r.childIndex;
        // Bullet moves the last child into the freed index; mirror it.
        b.compound->removeChildShapeByIndex(i);
        b.children[i] = b.children.back();
        b.children[i]->childIndex = i;
        b.children.pop_back();
        b.compound->recalculateLocalAabb();
        b.massDirty = true;
        aabbsStale = true;
        break;
      }
    }
    r.place = Place::None;
    r.body = nullptr;
    r.childIndex = -1;
    ++r.generation;
    EndPairs(r, deliver, detaching);
  }

  void Watch(ColliderRec& r) {
    StaticWatch& w = statics[r.watch];
    w.rec = &r;
    w.own = r.chain[0].t;
    w.ownVersion = r.chain[0].version;
    w.parent = r.chain.size() > 1 ? r.chain[1].t : nullptr;
    w.parentVersion = r.chain.size() > 1 ? r.chain[1].version : 0;
    w.deep = r.chain.size() > 2;
  }

  void QueuePlace(ColliderRec& r) {
    if (r.pendingPlace || r.detached) return;
    r.pendingPlace = true;
    pendingPlace.push_back(&r);
  }

  // -------------------------------------------------------------------------------------------
  // Bodies

  void UpdateMass(BodyRec& b) {
    b.massDirty = false;
    if (b.kinematic) return;
    float m = b.mass;
    float volume = 0;
    for (ColliderRec* c : b.children) volume += c->volume;
    btVector3 inertia(0, 0, 0);
    if (volume > 0) {
      for (ColliderRec* c : b.children) {
        float mi = m * c->volume / volume;
        btVector3 own = c->unitInertia * mi;
        btMatrix3x3 basis = c->local.getBasis();
        btVector3 d = c->local.getOrigin();
        for (int k = 0; k < 3; ++k) {
          // Diagonal of R·I·Rᵀ, then the parallel-axis shift to the body origin.
          btVector3 row = basis.getRow(k);
          inertia[k] += row.x() * row.x() * own.x() + row.y() * row.y() * own.y() +
                        row.z() * row.z() * own.z();
          inertia[k] += mi * (d.length2() - d[k] * d[k]);
        }
      }
    } else {
      inertia = btVector3(1, 1, 1) * (0.1f * m);  // a ball of radius 0.5
    }
    for (int k = 0; k < 3; ++k) inertia[k] = std::max(inertia[k], 1e-6f * m);
    b.body->setMassProps(m, inertia);
    b.body->updateInertiaTensor();
  }

  void ApplyMode(BodyRec& b) {
    b.kinematic = b.rb->isKinematic();
    btRigidBody& body = *b.body;
    int flags = body.getCollisionFlags() &
                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (b.kinematic) {
      body.setMassProps(0, btVector3(0, 0, 0));  // sets the static flag: cleared below
      body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
      body.updateInertiaTensor();
    } else {
      body.setCollisionFlags(flags);
      UpdateMass(b);
    }
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    body.setInterpolationLinearVelocity(btVector3(0, 0, 0));
    body.setInterpolationAngularVelocity(btVector3(0, 0, 0));
    body.clearForces();
  }

  void TakeTransform(BodyRec& b, bool resetInterpolation) {
    const Transform& t = *b.transform;
    btTransform tr(ToBt(t.rotation()), ToBt(t.position()));
    b.body->setWorldTransform(tr);
    if (resetInterpolation) b.body->setInterpolationWorldTransform(tr);
    b.writtenVersion = t.version();
    b.writtenPos = t.localPosition();
    b.writtenRot = t.localRotation();
  }

  void AddBody(BodyRec& b) {
    TakeTransform(b, true);
    ApplyMode(b);
    b.force = b.torque = Vec3{};  // pushes given while it was out do not pile up
    // Kinematic bodies too collide with scenery, so that they pass through trigger zones.
    dynamics.addRigidBody(b.body.get(), btBroadphaseProxy::DefaultFilter,
                          btBroadphaseProxy::AllFilter);
    b.body->forceActivationState(DISABLE_DEACTIVATION);  // racers never fall asleep
    if (!b.kinematic) b.body->setGravity(dynamics.getGravity());
    b.inWorld = true;
    for (ColliderRec* a : b.attached) {
      a->object->setWorldTransform(b.body->getWorldTransform() * a->local);
      AddAttached(*a);
    }
  }

  void RemoveBody(BodyRec& b, bool deliver, bool detaching) {
    if (!b.inWorld) return;
    dynamics.removeRigidBody(b.body.get());
    for (ColliderRec* a : b.attached) dynamics.removeCollisionObject(a->object.get());
    b.inWorld = false;
    // Copies: exit callbacks may change the lists.
    std::vector<ColliderRec*> members = b.children;
    members.insert(members.end(), b.attached.begin(), b.attached.end());
    for (ColliderRec* c : members) ++c->generation;
    for (ColliderRec* c : members) EndPairs(*c, deliver, detaching);
  }

  void Teleport(BodyRec& b) {
    TakeTransform(b, true);
    btRigidBody& body = *b.body;
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    body.setInterpolationLinearVelocity(btVector3(0, 0, 0));
    body.setInterpolationAngularVelocity(btVector3(0, 0, 0));
  }

  // Game code moved a dynamic body since the last write-back: it teleports now, so that a
  // velocity set after the move survives.
  void CatchUpTeleport(BodyRec& b) {
    if (!b.inWorld || b.kinematic) return;
    const Transform& t = *b.transform;
    if (t.version() == b.writtenVersion) return;
    if (t.localPosition() != b.writtenPos || t.localRotation() != b.writtenRot) Teleport(b);
  }

  void SyncBody(BodyRec& b) {
    Transform& t = *b.transform;
    if (t.version() != b.writtenVersion) {
      Vec3 s = t.lossyScale();
      if (s != b.scale) {
        b.scale = s;
        for (ColliderRec* c : b.children) c->shapeDirty = true;
        for (ColliderRec* c : b.attached) c->shapeDirty = true;
      }
      if (b.kinematic)
        TakeTransform(b, false);  // Bullet derives the kinematic velocity from the move
      else if (t.localPosition() != b.writtenPos || t.localRotation() != b.writtenRot)
        Teleport(b);
      else
        b.writtenVersion = t.version();
    }
    // Colliders on one object (the legs and their feet) share its frame: composed once.
    const ColliderRec* composed = nullptr;
    const Transform* composedOf = nullptr;
    btTransform frame;
    Vec3 scale;
    auto place = [&](ColliderRec& c) {
      const Transform* own = &c.collider->transform();
      if (own == composedOf && !c.shapeDirty && c.chain.size() == composed->chain.size()) {
        // Same object as the collider just composed, so the same chain.
        std::copy(composed->chain.begin(), composed->chain.end(), c.chain.begin());
        return Apply(c, frame, scale);
      }
      ChainState cs = c.shapeDirty ? ChainState::Moved : CheckChain(c.chain, &t);
      if (cs == ChainState::Same) return false;
      if (cs == ChainState::Restructured && FindHome(c.collider->gameObject()) != &b) {
        rehome.push_back(&c);
        return false;
      }
      if (own == composedOf) {
        c.chain = composed->chain;
      } else {
        Compose(*own, &t, frame, scale, c.chain);
        composed = &c;
        composedOf = own;
      }
      return Apply(c, frame, scale);
    };
    for (size_t i = 0; i < b.children.size(); ++i) {
      ColliderRec& c = *b.children[i];
      if (place(c)) {
        b.compound->updateChildTransform(c.childIndex, c.local, false);
        b.massDirty = true;
      }
    }
    composed = nullptr;
    composedOf = nullptr;
    for (size_t i = 0; i < b.attached.size(); ++i) place(*b.attached[i]);
    if (b.massDirty) {
      b.compound->recalculateLocalAabb();
      UpdateMass(b);
    }
    if (!b.kinematic) {
      if (b.force != Vec3{}) b.body->applyCentralForce(ToBt(b.force));
      if (b.torque != Vec3{}) b.body->applyTorque(ToBt(b.torque));
    }
    b.force = b.torque = Vec3{};
  }

  void WriteBack(BodyRec& b) {
    const btTransform& tr = b.body->getWorldTransform();
    if (!b.kinematic) {
      Transform& t = *b.transform;
      Vec3 p = FromBt(tr.getOrigin());
      Quat q = FromBt(tr.getRotation());
      if (!t.parent()) {
        t.SetLocalPosition(p);
        t.SetLocalRotation(q);
      } else {
        t.SetPosition(p);
        t.SetRotation(q);
      }
      b.writtenPos = t.localPosition();
      b.writtenRot = t.localRotation();
      b.writtenVersion = t.version();
    }
    for (ColliderRec* a : b.attached) {
      a->object->setWorldTransform(tr * a->local);
      dynamics.updateSingleAabb(a->object.get());
    }
  }

  static void AfterInternalStep(btDynamicsWorld* w, btScalar) {
    static_cast<Impl*>(w->getWorldUserInfo())->ClampAngularSpeeds();
  }

  void ClampAngularSpeeds() {
    for (auto& bp : bodies) {
      BodyRec& b = *bp;
      if (!b.inWorld || b.kinematic) continue;
      float cap = b.rb->maxAngularVelocity();
      btVector3 w = b.body->getAngularVelocity();
      float len2 = w.length2();
      if (cap >= 0 && len2 > cap * cap) b.body->setAngularVelocity(w * (cap / std::sqrt(len2)));
    }
  }

  // -------------------------------------------------------------------------------------------
  // Step

  // Follows a static whose chain may have changed. One that has a body above it now is placed
  // again once the bodies are synced.
  void SyncStatic(ColliderRec& r) {
    ChainState cs = r.shapeDirty ? ChainState::Moved : CheckChain(r.chain, nullptr);
    if (cs == ChainState::Same) return;
    if (cs == ChainState::Restructured && FindHome(r.collider->gameObject())) {
      rehome.push_back(&r);
      return;
    }
    if (UpdatePlacement(r, nullptr)) {
      r.object->setWorldTransform(r.local);
      dynamics.updateSingleAabb(r.object.get());
    }
    Watch(r);
  }

  void Step(float dt) {
    holding = true;
    // Placements waiting since the last step (orphans of a removed body).
    for (size_t i = 0; i < pendingPlace.size(); ++i) {
      ColliderRec* r = pendingPlace[i];
      r->pendingPlace = false;
      if (!r->detached && r->place == Place::None) Place(*r);
    }
    pendingPlace.clear();
    deadColliders.clear();
    deadBodies.clear();

    rehome.clear();
    for (size_t i = 0; i < statics.size(); ++i) {
      const StaticWatch& w = statics[i];
      // The parent is read only while the own transform is unchanged: it is still the parent.
      if (w.own->version() == w.ownVersion &&
          (!w.parent || w.parent->version() == w.parentVersion) && !w.deep)
        continue;
      SyncStatic(*w.rec);
    }
    for (size_t i = 0; i < dirtyStatics.size(); ++i) {
      ColliderRec& r = *dirtyStatics[i];
      if (r.place == Place::Static) SyncStatic(r);
    }
    dirtyStatics.clear();
    for (auto& b : bodies)
      if (b->inWorld) SyncBody(*b);
    if (!rehome.empty()) {
      // Copy: exits may run callbacks that place or remove more colliders.
      std::vector<ColliderRec*> moving = std::move(rehome);
      rehome.clear();
      for (ColliderRec* r : moving) Unplace(*r, true, false);
      for (ColliderRec* r : moving) Place(*r);
      for (auto& b : bodies)
        if (b->inWorld && b->massDirty) {
          b->compound->recalculateLocalAabb();
          UpdateMass(*b);
        }
    }

    dynamics.stepSimulation(dt, 0);
    aabbsStale = true;

    for (auto& b : bodies)
      if (b->inWorld) WriteBack(*b);

    Collect();
    holding = false;
    Dispatch();
  }

  // -------------------------------------------------------------------------------------------
  // Contacts and zones

  ColliderRec* Resolve(const btCollisionObject* o, int index) const {
    switch (o->getUserIndex()) {
      case kBody: {
        auto* b = static_cast<BodyRec*>(o->getUserPointer());
        return index >= 0 && static_cast<size_t>(index) < b->children.size() ? b->children[index]
                                                                             : nullptr;
      }
      case kStatic:
      case kAttached:
        return static_cast<ColliderRec*>(o->getUserPointer());
      default:
        return nullptr;
    }
  }

  static bool Dynamic(const ColliderRec& r) { return r.body && !r.body->kinematic; }

  // Appends this step's exits, enters and stays to `events` (after any queued removal exits).
  void Collect() {
    raw.clear();
    current.clear();
    uint32_t seq = 0;
    int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
      btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      int n = m->getNumContacts();
      if (n == 0) continue;
      const btCollisionObject* o0 = m->getBody0();
      const btCollisionObject* o1 = m->getBody1();
      for (int j = 0; j < n; ++j) {
        const btManifoldPoint& pt = m->getContactPoint(j);
        ColliderRec* r0 = Resolve(o0, pt.m_index0);
        ColliderRec* r1 = Resolve(o1, pt.m_index1);
        if (!r0 || !r1 || r0 == r1 || (r0->body && r0->body == r1->body)) continue;
        bool zone = r0->trigger || r1->trigger;
        if (zone ? pt.getDistance() >= 0 : !Dynamic(*r0) && !Dynamic(*r1)) continue;
        bool swap = r1->id < r0->id;
        RawPoint p;
        p.a = swap ? r1 : r0;
        p.b = swap ? r0 : r1;
        p.key = (static_cast<uint64_t>(p.a->id) << 32) | p.b->id;
        p.seq = seq++;
        p.zone = zone;
        // Bullet's normal points from B toward A.
        p.onA = swap ? pt.getPositionWorldOnB() : pt.getPositionWorldOnA();
        p.onB = swap ? pt.getPositionWorldOnA() : pt.getPositionWorldOnB();
        p.normalToA = swap ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB;
        p.distance = pt.getDistance();
        raw.push_back(p);
      }
    }
    std::sort(raw.begin(), raw.end(), [](const RawPoint& x, const RawPoint& y) {
      return x.key != y.key ? x.key < y.key : x.seq < y.seq;
    });
    for (uint32_t i = 0; i < raw.size();) {
      uint32_t j = i + 1;
      while (j < raw.size() && raw[j].key == raw[i].key) ++j;
      current.push_back({raw[i].key, raw[i].a, raw[i].b, raw[i].zone, true, false, i, j});
      i = j;
    }

    size_t i = 0, j = 0;
    while (i < ongoing.size() || j < current.size()) {
      if (j == current.size() || (i < ongoing.size() && ongoing[i].key < current[j].key)) {
        const Pair& p = ongoing[i++];
        events.push_back({p.zone ? EventKind::ZoneExit : EventKind::ContactExit, p.a, p.b,
                          p.a->generation, p.b->generation, 0, 0, false});
      } else if (i == ongoing.size() || current[j].key < ongoing[i].key) {
        ++j;
      } else {
        current[j].fresh = false;
        current[j++].announced = true;
        ++i;
      }
    }
    for (const Pair& p : current) {
      uint32_t ga = p.a->generation, gb = p.b->generation;
      if (p.fresh)
        events.push_back({p.zone ? EventKind::ZoneEnter : EventKind::ContactEnter, p.a, p.b, ga, gb,
                          p.begin, p.end, false});
      if (!p.zone)
        events.push_back({EventKind::ContactStay, p.a, p.b, ga, gb, p.begin, p.end, false});
    }
    ongoing.swap(current);
  }

  // Ends every ongoing pair of `r`. Exits are delivered at once, or queued while a step runs (so
  // callbacks do not nest), except for a collider that is being destroyed right now.
  void EndPairs(ColliderRec& r, bool deliver, bool detaching) {
    std::vector<Pair> ended;
    for (const Pair& p : ongoing)
      if (p.a == &r || p.b == &r) ended.push_back(p);
    if (ended.empty()) return;
    std::erase_if(ongoing, [&](const Pair& p) { return p.a == &r || p.b == &r; });
    if (!deliver) return;
    for (const Pair& p : ended) {
      if (!p.announced) continue;  // its enter was still queued and is now dropped
      Event e{p.zone ? EventKind::ZoneExit : EventKind::ContactExit, p.a, p.b, 0, 0, 0, 0, true};
      if (dispatching && detaching) {
        Deliver(e);
      } else {
        events.push_back(e);
        if (!dispatching && !holding) Dispatch();
      }
    }
  }

  void Dispatch() {
    if (dispatching) return;
    dispatching = true;
    // Index loop: callbacks append exits of colliders they disable.
    for (size_t k = 0; k < events.size(); ++k) {
      Event e = events[k];
      // An enter or stay is stale once either side left the simulation after it was queued; an
      // exit is owed regardless (Deliver still checks that both components exist).
      bool exit = e.kind == EventKind::ContactExit || e.kind == EventKind::ZoneExit;
      if (!exit && (e.a->generation != e.genA || e.b->generation != e.genB)) continue;
      if (e.kind == EventKind::ContactEnter || e.kind == EventKind::ZoneEnter) {
        uint64_t key = (static_cast<uint64_t>(e.a->id) << 32) | e.b->id;
        auto it = std::lower_bound(ongoing.begin(), ongoing.end(), key,
                                   [](const Pair& p, uint64_t k) { return p.key < k; });
        if (it != ongoing.end() && it->key == key) it->announced = true;
      }
      Deliver(e);
    }
    events.clear();
    dispatching = false;
  }

  void Deliver(const Event& e) {
    if (!e.a->collider || !e.b->collider) return;
    DeliverSide(e, *e.a, *e.b, true);
    DeliverSide(e, *e.b, *e.a, false);
  }

  void DeliverSide(const Event& e, ColliderRec& self, ColliderRec& other, bool isA) {
    Contact exitContact;  // no points: constructing it allocates nothing
    Contact& c = e.kind == EventKind::ContactEnter || e.kind == EventKind::ContactStay
                     ? scratch
                     : exitContact;
    if (&c == &scratch) {
      scratch.points.clear();
      for (uint32_t k = e.begin; k < e.end; ++k) {
        const RawPoint& p = raw[k];
        scratch.points.push_back(
            {FromBt(isA ? p.onA : p.onB), FromBt(isA ? p.normalToA : -p.normalToA), p.distance});
      }
    }
    c.thisCollider = self.collider;
    c.otherCollider = other.collider;
    Receivers* targets[2] = {&self.receivers, nullptr};
    if (self.body && self.body->transform != &self.collider->transform())
      targets[1] = &self.body->receivers;
    for (Receivers* rc : targets) {
      if (!rc) continue;
      if (e.removal && rc->object->pendingDestroy()) continue;
      const std::vector<Behaviour*>& list = rc->Get();
      for (size_t k = 0; k < list.size(); ++k) {
        Behaviour* b = list[k];
        if (!b->isActiveAndEnabled()) continue;
        switch (e.kind) {
          case EventKind::ContactEnter:
            b->onContactEnter(c);
            break;
          case EventKind::ContactStay:
            b->onContactStay(c);
            break;
          case EventKind::ContactExit:
            b->onContactExit(c);
            break;
          case EventKind::ZoneEnter:
            b->onZoneEnter(*other.collider);
            break;
          case EventKind::ZoneExit:
            b->onZoneExit(*other.collider);
            break;
        }
      }
    }
  }

  // -------------------------------------------------------------------------------------------
  // Ray casts

  struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to, bool triggers)
        : ClosestRayResultCallback(from, to), hitTriggers(triggers) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      if (!ClosestRayResultCallback::needsCollision(proxy)) return false;
      auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      return hitTriggers || o->hasContactResponse();
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
      // For a compound, Bullet reports the child index as the "triangle" index.
      childIndex = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
      return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
    }
    bool hitTriggers;
    int childIndex = -1;
  };

  std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                    bool hitTriggers) {
    Vec3 dir = Normalized(direction);
    if (!(maxDistance > 0) || dir == Vec3{}) return std::nullopt;
    float length = std::min(maxDistance, kMaxRayLength);
    if (aabbsStale) {
      // Bullet computes a body's box before the solver moves it, and a compound changed between
      // steps keeps its old box until the next one.
      dynamics.updateAabbs();
      aabbsStale = false;
    }
    btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
    RayCallback cb(from, to, hitTriggers);
    dynamics.rayTest(from, to, cb);
    if (!cb.hasHit()) return std::nullopt;
    ColliderRec* r = Resolve(cb.m_collisionObject, cb.childIndex);
    if (!r || !r->collider) return std::nullopt;
    RaycastHit hit;
    hit.collider = r->collider;
    hit.point = FromBt(cb.m_hitPointWorld);
    hit.normal = Normalized(FromBt(cb.m_hitNormalWorld));
    hit.distance = cb.m_closestHitFraction * length;
    return hit;
  }
};

PhysicsWorld::Impl::~Impl() {
  // Out of the Bullet world before anything is freed; components that outlive this world find
  // their record gone.
  for (auto& r : colliders) {
    if (r->object && r->object->getBroadphaseHandle())
      dynamics.removeCollisionObject(r->object.get());
    if (r->collider) r->collider->internal = nullptr;
  }
  for (auto& b : bodies) {
    if (b->inWorld) dynamics.removeRigidBody(b->body.get());
    if (b->rb) b->rb->internal = nullptr;
  }
}

// ---------------------------------------------------------------------------------------------
// PhysicsWorld

PhysicsWorld::PhysicsWorld(World& world) : impl_(std::make_unique<Impl>(world)) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::Step(float dt) {
  impl_->Step(dt);
}

std::optional<RaycastHit> PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                                bool hitTriggers) const {
  return impl_->Raycast(origin, direction, maxDistance, hitTriggers);
}

int PhysicsWorld::objectCount() const {
  return impl_->dynamics.getNumCollisionObjects();
}

void PhysicsWorld::Attach(Collider& c) {
  auto rec = std::make_unique<ColliderRec>();
  rec->collider = &c;
  rec->id = impl_->nextId++;
  if (dynamic_cast<SphereCollider*>(&c))
    rec->kind = ShapeKind::Sphere;
  else if (dynamic_cast<CapsuleCollider*>(&c))
    rec->kind = ShapeKind::Capsule;
  else if (dynamic_cast<MeshCollider*>(&c))
    rec->kind = ShapeKind::Mesh;
  else
    rec->kind = ShapeKind::Box;
  rec->receivers.object = &c.gameObject();
  c.internal = rec.get();
  ColliderRec& r = *rec;
  impl_->colliders.push_back(std::move(rec));
  impl_->Place(r);
}

void PhysicsWorld::Refresh(Collider& c) {
  auto& r = *static_cast<ColliderRec*>(c.internal);
  if (r.place != Place::None) {
    if (!impl_->Wanted(r)) {
      impl_->Unplace(r, true, false);
    } else if (r.trigger != c.isTrigger()) {
      impl_->Unplace(r, true, false);
      impl_->Place(r);
    }
  } else {
    impl_->Place(r);
  }
}

void PhysicsWorld::ShapeChanged(Collider& c) {
  auto& r = *static_cast<ColliderRec*>(c.internal);
  r.shapeDirty = true;
  if (r.place == Place::Static && r.kind != ShapeKind::Mesh) impl_->dirtyStatics.push_back(&r);
  if (r.kind != ShapeKind::Mesh) return;
  // A new mesh is a new shape: Bullet's triangle mesh cannot be edited in place.
  impl_->Unplace(r, true, false);
  r.shape.reset();
  r.meshArray.reset();
  impl_->Place(r);
}

void PhysicsWorld::Detach(Collider& c, bool deliverExits) {
  auto* r = static_cast<ColliderRec*>(c.internal);
  r->detached = true;
  impl_->Unplace(*r, deliverExits, true);
  std::erase(impl_->pendingPlace, r);
  r->collider = nullptr;
  c.internal = nullptr;
  auto& list = impl_->colliders;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == r; });
  impl_->deadColliders.push_back(std::move(*it));
  list.erase(it);
}

Rigidbody* PhysicsWorld::BodyOf(const Collider& c) const {
  auto& r = *static_cast<ColliderRec*>(c.internal);
  if (r.place != Place::None) return r.body ? r.body->rb : nullptr;
  BodyRec* home = impl_->FindHome(c.gameObject());
  return home ? home->rb : nullptr;
}

void PhysicsWorld::Attach(Rigidbody& rb) {
  auto rec = std::make_unique<BodyRec>();
  BodyRec& b = *rec;
  b.rb = &rb;
  b.transform = &rb.transform();
  b.mass = std::max(rb.mass_, kMinMass);
  b.compound = std::make_unique<btCompoundShape>(false);
  btRigidBody::btRigidBodyConstructionInfo info(b.mass, nullptr, b.compound.get(),
                                                btVector3(1, 1, 1));
  b.body = std::make_unique<btRigidBody>(info);
  b.body->setUserIndex(kBody);
  b.body->setUserPointer(&b);
  b.body->setDamping(1 - std::exp(-rb.linearDamping_), 1 - std::exp(-rb.angularDamping_));
  b.body->setFriction(rb.friction_);
  b.body->setLinearFactor(ToBt(rb.linearFreedom_));
  b.body->setAngularFactor(ToBt(rb.angularFreedom_));
  b.scale = b.transform->lossyScale();
  b.receivers.object = &rb.gameObject();
  rb.internal = &b;
  impl_->bodies.push_back(std::move(rec));
  if (rb.gameObject().activeInHierarchy()) impl_->AddBody(b);
  // Colliders already in the subtree move into the new compound.
  std::vector<ColliderRec*> adopt;
  auto walk = [&](auto& self, const Transform& t) -> void {
    for (const auto& comp : t.gameObject().components())
      if (auto* c = dynamic_cast<Collider*>(comp.get()))
        if (auto* r = static_cast<ColliderRec*>(c->internal))
          if (r->place != Place::None && r->body != &b && impl_->FindHome(c->gameObject()) == &b)
            adopt.push_back(r);
    for (const Transform* child : t.children()) self(self, *child);
  };
  walk(walk, rb.transform());
  for (ColliderRec* r : adopt) impl_->Unplace(*r, true, false);
  for (ColliderRec* r : adopt) impl_->Place(*r);
}

void PhysicsWorld::Refresh(Rigidbody& rb) {
  auto& b = *static_cast<BodyRec*>(rb.internal);
  bool want = rb.gameObject().activeInHierarchy();
  if (want && !b.inWorld) {
    impl_->AddBody(b);
  } else if (!want && b.inWorld) {
    impl_->RemoveBody(b, true, false);
  } else if (b.inWorld && b.kinematic != rb.isKinematic()) {
    // Re-added so that Bullet files it under the right kind; ongoing contacts carry over.
    impl_->dynamics.removeRigidBody(b.body.get());
    for (ColliderRec* a : b.attached) impl_->dynamics.removeCollisionObject(a->object.get());
    b.inWorld = false;
    impl_->AddBody(b);
  }
}

void PhysicsWorld::Detach(Rigidbody& rb, bool deliverExits) {
  auto* b = static_cast<BodyRec*>(rb.internal);
  b->detached = true;
  impl_->RemoveBody(*b, deliverExits, true);
  // Members lose their home; unless they go too, they are placed again at the next step.
  std::vector<ColliderRec*> members = b->children;
  members.insert(members.end(), b->attached.begin(), b->attached.end());
  for (ColliderRec* c : members) {
    if (c->place == Place::Attached) {
      b->body->setIgnoreCollisionCheck(c->object.get(), false);
      c->object.reset();
    }
    c->place = Place::None;
    c->body = nullptr;
    c->childIndex = -1;
    ++c->generation;
    impl_->QueuePlace(*c);
  }
  b->children.clear();
  b->attached.clear();
  b->rb = nullptr;
  rb.internal = nullptr;
  auto& list = impl_->bodies;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == b; });
  impl_->deadBodies.push_back(std::move(*it));
  list.erase(it);
}

void PhysicsWorld::MassChanged(Rigidbody& rb) {
  auto& b = *static_cast<BodyRec*>(rb.internal);
  b.mass = std::max(rb.mass_, kMinMass);
  if (b.inWorld && !b.kinematic) impl_->UpdateMass(b);
}

void PhysicsWorld::MaterialChanged(Rigidbody& rb) {
  auto& b = *static_cast<BodyRec*>(rb.internal);
  // Per-second damping: velocity decays as e^(-damping·t), whatever the step.
  b.body->setDamping(1 - std::exp(-std::max(rb.linearDamping_, 0.0f)),
                     1 - std::exp(-std::max(rb.angularDamping_, 0.0f)));
  b.body->setFriction(rb.friction_);
  b.body->setLinearFactor(ToBt(rb.linearFreedom_));
  b.body->setAngularFactor(ToBt(rb.angularFreedom_));
}

void PhysicsWorld::AddForce(Rigidbody& rb, Vec3 force, ForceMode mode) {
  auto& b = *static_cast<BodyRec*>(rb.internal);
  if (rb.isKinematic()) return;
  if (mode == ForceMode::Force) {
    b.force += force;
  } else if (b.inWorld) {
    impl_->CatchUpTeleport(b);
    b.body->applyCentralImpulse(ToBt(force));
  }
}

void PhysicsWorld::AddTorque(Rigidbody& rb, Vec3 torque, ForceMode mode) {
  auto& b = *static_cast<BodyRec*>(rb.internal);
  if (rb.isKinematic()) return;
  if (mode == ForceMode::Force) {
    b.torque += torque;
  } else if (b.inWorld) {
    impl_->CatchUpTeleport(b);
    b.body->applyTorqueImpulse(ToBt(torque));
  }
}

Vec3 PhysicsWorld::Velocity(const Rigidbody& rb) const {
  return FromBt(static_cast<BodyRec*>(rb.internal)->body->getLinearVelocity());
}

void PhysicsWorld::SetVelocity(Rigidbody& rb, Vec3 v) {
  auto& b = *static_cast<BodyRec*>(rb.internal);
  if (b.kinematic) return;
  impl_->CatchUpTeleport(b);
  b.body->setLinearVelocity(ToBt(v));
}

Vec3 PhysicsWorld::AngularVelocity(const Rigidbody& rb) const {
  return FromBt(static_cast<BodyRec*>(rb.internal)->body->getAngularVelocity());
}

void PhysicsWorld::SetAngularVelocity(Rigidbody& rb, Vec3 w) {
  auto& b = *static_cast<BodyRec*>(rb.internal);
  if (b.kinematic) return;
  impl_->CatchUpTeleport(b);
  b.body->setAngularVelocity(ToBt(w));
}

}  // namespace stilts
