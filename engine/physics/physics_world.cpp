// PhysicsWorld: the Bullet world of one World, and the calls colliders make on it.
#include "engine/physics/impl.h"

namespace stilts {

PhysicsWorld::Impl::~Impl() {
  // Out of the Bullet world before anything is freed; components that outlive this world find
  // their record gone.
  for (auto& r : colliders) {
    // A record's object may exist without being in the world; only an added one has a broadphase
    // handle.
    if (r->object && r->object->getBroadphaseHandle())
      dynamics.removeCollisionObject(r->object.get());
    if (r->collider) r->collider->record_ = nullptr;
  }
  for (auto& b : bodies) {
    if (b->inWorld) dynamics.removeRigidBody(b->body.get());
    if (b->rb) b->rb->record_ = nullptr;
  }
}

PhysicsWorld::PhysicsWorld(World& world) : impl_(std::make_unique<Impl>(world)) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::Step(float dt) {
  impl_->Step(dt);
}

int PhysicsWorld::objectCount() const {
  return impl_->dynamics.getNumCollisionObjects();
}

// Ids only grow and are never reused here, which keeps pair keys unique. The record is
// heap-allocated, so `record_` and `r` stay valid when the owning pointer moves into `colliders`.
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
  c.record_ = rec.get();
  ColliderRec& r = *rec;
  impl_->colliders.push_back(std::move(rec));
  impl_->Place(r);
}

void PhysicsWorld::Refresh(Collider& c) {
  auto& r = *c.record_;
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
  auto& r = *c.record_;
  r.shapeDirty = true;
  if (r.place == Place::Static && r.kind != ShapeKind::Mesh) impl_->dirtyStatics.push_back(&r);
  if (r.kind != ShapeKind::Mesh) return;
  // A new mesh is a new shape: Bullet's triangle mesh cannot be edited in place.
  impl_->Unplace(r, true, false);
  // Unplaced first, so nothing in the simulation still uses the shape, and the shape goes before
  // the vertex array it reads.
  r.shape.reset();
  r.meshArray.reset();
  impl_->Place(r);
}

void PhysicsWorld::Detach(Collider& c, bool deliverExits) {
  auto* r = c.record_;
  // Set before Unplace, whose exits may run callbacks: from here on QueuePlace and Wanted refuse
  // the record.
  r->detached = true;
  impl_->Unplace(*r, deliverExits, true);
  std::erase(impl_->pendingPlace, r);
  // Only after Unplace, since Deliver needs the collider to send the exits. Events still queued
  // for this record are skipped from now on.
  r->collider = nullptr;
  c.record_ = nullptr;
  auto& list = impl_->colliders;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == r; });
  // Kept alive rather than freed, because queued events hold raw pointers to it.
  impl_->deadColliders.push_back(std::move(*it));
  list.erase(it);
}

// A placed collider answers from its record. An unplaced one searches from its own object up
// through its parents for the nearest body that is not detached, and gets null if there is none.
Rigidbody* PhysicsWorld::BodyOf(const Collider& c) const {
  auto& r = *c.record_;
  if (r.place != Place::None) return r.body ? r.body->rb : nullptr;
  BodyRec* home = impl_->FindHome(c.gameObject());
  return home ? home->rb : nullptr;
}

}  // namespace stilts
