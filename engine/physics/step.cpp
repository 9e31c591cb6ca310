// The fixed physics step, in the order documented in physics_world.h.
#include "engine/physics/impl.h"

namespace stilts {

void PhysicsWorld::Impl::SyncStatic(ColliderRec& r) {
  ChainState cs = r.shapeDirty ? ChainState::Moved : CheckChain(r.chain, nullptr);
  if (cs == ChainState::Same) return;
  if (cs == ChainState::Restructured && FindHome(r.collider->gameObject())) {
    rehome.push_back(&r);
    return;
  }
  if (UpdatePlacement(r, nullptr)) {
    r.object->setWorldTransform(r.local);
    dynamics.updateSingleAabb(r.object.get());
    rays.stale = true;
  }
  Watch(r);
}

void PhysicsWorld::Impl::Step(float dt) {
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
    if (w.own->version() == w.ownVersion && (!w.parent || w.parent->version() == w.parentVersion) &&
        !w.deep)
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

  for (auto& b : bodies)
    if (b->inWorld) WriteBack(*b);

  Collect();
  holding = false;
  Dispatch();
  rayBoxesStale = true;
}

}  // namespace stilts
