// The Bullet side of PhysicsWorld, shared by the files of this folder: conversions, the records
// behind colliders and bodies, and the Impl. Each job has its own file: shapes.cpp (shape sizes),
// placement.cpp (where colliders sit), bodies.cpp (rigid bodies), step.cpp (the fixed step),
// contacts.cpp (contacts and zones), raycast.cpp (ray casts).
#pragma once

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/physics/physics_world.h"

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
// Ray-index boxes grow by this, well above float rounding along a track, so that culling by box
// never drops a hit that the exact test grazes.
constexpr float kRayPad = 0.02f;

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
  btVector3 rayMin{0, 0, 0}, rayMax{0, 0, 0};  // the ray casts' box of the compound as it now is
  Receivers receivers;
};

enum class ChainState { Same, Moved, Restructured };

inline ChainState CheckChain(std::vector<Link>& chain, const Transform* terminal) {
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
inline void Compose(const Transform& o, const Transform* terminal, btTransform& frame, Vec3& scale,
                    std::vector<Link>& chain, const Vec3* terminalScale = nullptr) {
  chain.clear();
  btVector3 pos(0, 0, 0);
  btQuaternion rot(0, 0, 0, 1);
  Vec3 s{1, 1, 1};
  const Transform* t = &o;
  if (t != terminal) {
    // The own link alone: rotating and scaling the zero vector and the identity adds nothing,
    // so it starts the chain directly, with the same bits.
    chain.push_back({t, t->version()});
    pos = ToBt(t->localPosition());
    rot = ToBt(t->localRotation());
    s = t->localScale();
    t = t->parent();
  }
  for (; t && t != terminal; t = t->parent()) {
    chain.push_back({t, t->version()});
    btQuaternion lr = ToBt(t->localRotation());
    Vec3 ls = t->localScale();
    pos = ToBt(t->localPosition()) + quatRotate(lr, ToBt(ls) * pos);
    rot = lr * rot;
    s = Scale(ls, s);
  }
  if (terminal) {
    Vec3 bs = terminalScale ? *terminalScale : terminal->lossyScale();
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

// Bullet predicts every body's next pose before each step to start its continuous collision
// sweeps, and throws the prediction away for a body without a CCD threshold. None is set here
// unless a body asks, so the pass is skipped while no body has one.
class DynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

 protected:
  void createPredictiveContacts(btScalar dt) override {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
      if (m_nonStaticRigidBodies[i]->getCcdSquareMotionThreshold() != 0)
        return btDiscreteDynamicsWorld::createPredictiveContacts(dt);
    releasePredictiveContacts();
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
      m_nonStaticRigidBodies[i]->setHitFraction(1);
  }
};

inline btDefaultCollisionConstructionInfo PoolSizes() {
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
  DynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config};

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
  // Some body moved or changed its compound since the ray casts last boxed the bodies.
  bool rayBoxesStale = true;

  // Ray casts meet the statics in a flat index of exact boxes and spheres, binned along the
  // level's longest axis: Bullet's broadphase walk and its iterative convex cast cost several
  // times more for the few ray probes a racer sends every step. Bodies and the rest stay Bullet's.
  struct RayShape {
    enum Kind : uint8_t { Box, Sphere, Other } kind;
    bool trigger;
    ColliderRec* rec;
    btMatrix3x3 basis;  // Box: world from local
    btVector3 origin;   // Box and Sphere: centre
    btVector3 half;     // Box: half extents; Sphere: x is the radius
    btVector3 min, max;
  };
  struct RayIndex {
    std::vector<RayShape> shapes;
    // A shape's box is copied into every cell it spans, so a cell is culled without touching the
    // shapes; a shape spanning several cells may be tested twice, which finds the same hit. Plain
    // floats, 32 bytes an entry: a cell's entries are scanned back to back.
    struct Entry {
      float min[3], max[3];
      uint32_t shape;
      uint32_t trigger;
    };
    std::vector<uint32_t> cellStart;  // entries of cell c: items[cellStart[c] .. cellStart[c + 1])
    std::vector<Entry> items;
    int axis = 2;
    float lo = 0, inverseCell = 0;
    bool stale = true;
  } rays;
  void BuildRayIndex();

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
        auto* b = rb->record_;
        if (b && !b->detached) return b;
      }
    return nullptr;
  }

  bool EnsureShape(ColliderRec& r);

  bool BuildMesh(ColliderRec& r);

  // Sizes the shape for the collider's own dimensions under `scale`. False when nothing changed.
  bool ApplyDimensions(ColliderRec& r, Vec3 scale);

  // Recomputes where the shape sits (in the body frame, or the world for a static). False when
  // neither its frame nor its dimensions changed.
  bool UpdatePlacement(ColliderRec& r, const Transform* terminal) {
    btTransform frame;
    Vec3 scale;
    Compose(r.collider->transform(), terminal, frame, scale, r.chain);
    return Apply(r, frame, scale);
  }

  // The same for a collider whose object's frame is already known.
  bool Apply(ColliderRec& r, const btTransform& frame, Vec3 scale);

  // -------------------------------------------------------------------------------------------
  // Placement

  void Place(ColliderRec& r);

  void AddAttached(ColliderRec& r) {
    dynamics.addCollisionObject(r.object.get(), btBroadphaseProxy::DefaultFilter,
                                btBroadphaseProxy::AllFilter);
    r.object->forceActivationState(DISABLE_DEACTIVATION);
  }

  // Takes the collider out of the simulation; its ongoing contacts and zones end.
  void Unplace(ColliderRec& r, bool deliver, bool detaching);

  void Watch(ColliderRec& r);

  void QueuePlace(ColliderRec& r) {
    if (r.pendingPlace || r.detached) return;
    r.pendingPlace = true;
    pendingPlace.push_back(&r);
  }

  // -------------------------------------------------------------------------------------------
  // Bodies

  void UpdateMass(BodyRec& b);

  void ApplyMode(BodyRec& b);

  void TakeTransform(BodyRec& b, bool resetInterpolation);

  void AddBody(BodyRec& b);

  void RemoveBody(BodyRec& b, bool deliver, bool detaching);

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

  void SyncBody(BodyRec& b);

  void WriteBack(BodyRec& b);

  static void AfterInternalStep(btDynamicsWorld* w, btScalar) {
    static_cast<Impl*>(w->getWorldUserInfo())->ClampAngularSpeeds();
  }

  void ClampAngularSpeeds();

  // -------------------------------------------------------------------------------------------
  // Step

  // Follows a static whose chain may have changed. One that has a body above it now is placed
  // again once the bodies are synced.
  void SyncStatic(ColliderRec& r);

  void Step(float dt);

  // -------------------------------------------------------------------------------------------
  // Contacts and zones

  ColliderRec* Resolve(const btCollisionObject* o, int index) const;

  static bool Dynamic(const ColliderRec& r) { return r.body && !r.body->kinematic; }

  // Appends this step's exits, enters and stays to `events` (after any queued removal exits).
  void Collect();

  // Ends every ongoing pair of `r`. Exits are delivered at once, or queued while a step runs (so
  // callbacks do not nest), except for a collider that is being destroyed right now.
  void EndPairs(ColliderRec& r, bool deliver, bool detaching);

  void Dispatch();

  void Deliver(const Event& e) {
    if (!e.a->collider || !e.b->collider) return;
    DeliverSide(e, *e.a, *e.b, true);
    DeliverSide(e, *e.b, *e.a, false);
  }

  void DeliverSide(const Event& e, ColliderRec& self, ColliderRec& other, bool isA);

  // -------------------------------------------------------------------------------------------
  // Ray casts

  std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                    bool hitTriggers);
};

}  // namespace stilts
