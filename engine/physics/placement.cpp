// Placement: putting colliders into the Bullet world as statics or compound children, and taking
// them out.
#include "engine/physics/impl.h"

namespace stilts {

// Leaves the collider unplaced, without an error code, when it is unwanted or its shape cannot be
// built. Otherwise FindHome decides: no body gives a static object, a trigger under a body gets
// its own object that follows it, and a solid collider becomes a child of the body's compound.
void PhysicsWorld::Impl::Place(ColliderRec& r) {
  if (r.place != Place::None || !Wanted(r)) return;
  if (!EnsureShape(r)) return;
  GameObject& obj = r.collider->gameObject();
  BodyRec* home = FindHome(obj);
  r.trigger = r.collider->isTrigger();
  // Keeps ApplyDimensions from taking its early exit when the scale equals the stored one.
  r.shapeDirty = true;
  if (!home) {
    // Must run before r.local is read below; with no body, r.local serves as the world transform.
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
    // Watch() writes through this index, so the empty slot has to exist first.
    r.watch = statics.size();
    statics.push_back({});
    Watch(r);
    r.place = Place::Static;
    rays.stale = true;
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
    // Each object keeps its own ignore list, so the pair is excluded from both sides.
    o.setIgnoreCollisionCheck(home->body.get(), true);
    home->body->setIgnoreCollisionCheck(&o, true);
    o.setWorldTransform(home->body->getWorldTransform() * r.local);
    if (home->inWorld) AddAttached(r);
    home->attached.push_back(&r);
    r.place = Place::Attached;
  } else {
    home->compound->addChildShape(r.local, r.shape.get());
    // children mirrors the compound's order: with two children already there, the new one is index
    // 2 in both.
    r.childIndex = static_cast<int>(home->children.size());
    home->children.push_back(&r);
    home->massDirty = true;
    rayBoxesStale = true;  // the body's ray box still has the old compound
    r.place = Place::Child;
  }
}

void PhysicsWorld::Impl::Unplace(ColliderRec& r, bool deliver, bool detaching) {
  switch (r.place) {
    case Place::None:
      return;
    case Place::Static:
      dynamics.removeCollisionObject(r.object.get());
      r.object.reset();
      // Swap removal: taking slot 1 of 5 moves slot 4 into it and corrects that record's watch. If
      // r is last, it just overwrites itself before the pop.
      statics[r.watch] = statics.back();
      statics[r.watch].rec->watch = r.watch;
      statics.pop_back();
      std::erase(dirtyStatics, &r);
      rays.stale = true;
      break;
    case Place::Attached:
      if (r.body->inWorld) dynamics.removeCollisionObject(r.object.get());
      // Needs the object's address, so it precedes the reset; the object's own list dies with it.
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
      rayBoxesStale = true;
      break;
    }
  }
  // Cleared only now because the cases above read body and childIndex. The shape is kept for a
  // later Place(), and EndPairs() runs once the record is already unplaced.
  r.place = Place::None;
  r.body = nullptr;
  r.childIndex = -1;
  ++r.generation;
  EndPairs(r, deliver, detaching);
}

// Caches the first two chain transforms and their versions so Step() can skip an unmoved static
// cheaply. Longer chains set deep and get the full check every step. The chain must not be empty.
void PhysicsWorld::Impl::Watch(ColliderRec& r) {
  StaticWatch& w = statics[r.watch];
  w.rec = &r;
  w.own = r.chain[0].t;
  w.ownVersion = r.chain[0].version;
  w.parent = r.chain.size() > 1 ? r.chain[1].t : nullptr;
  w.parentVersion = r.chain.size() > 1 ? r.chain[1].version : 0;
  w.deep = r.chain.size() > 2;
}

}  // namespace stilts
