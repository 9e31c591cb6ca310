// Ray casts against the Bullet world.
#include "engine/physics/impl.h"

namespace stilts {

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

std::optional<RaycastHit> PhysicsWorld::Impl::Raycast(Vec3 origin, Vec3 direction,
                                                      float maxDistance, bool hitTriggers) {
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

std::optional<RaycastHit> PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                                bool hitTriggers) const {
  return impl_->Raycast(origin, direction, maxDistance, hitTriggers);
}

}  // namespace stilts
