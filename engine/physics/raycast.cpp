// Ray casts: statics through the engine's own ray index, bodies and their riders through Bullet.
#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <LinearMath/btAabbUtil2.h>

#include "engine/physics/impl.h"

namespace stilts {

namespace {

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
  RayCallback(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {}
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    // For a compound, Bullet reports the child index as the "triangle" index.
    childIndex = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
  }
  int childIndex = -1;
};

// Entry of the ray into an oriented box, as a fraction of the segment; a ray that starts inside
// does not hit it (as for Bullet's ray test).
bool RayBoxHit(const PhysicsWorld::Impl::RayShape& s, const btVector3& from, const btVector3& delta,
               float& fraction, btVector3& normal) {
  btVector3 o = (from - s.origin) * s.basis;  // into the box frame: Rᵀ·v
  btVector3 d = delta * s.basis;
  float enter = -1, leave = fraction;
  int axis = -1;
  float sign = 0;
  for (int k = 0; k < 3; ++k) {
    float h = s.half[k];
    if (std::fabs(d[k]) < 1e-12f) {
      if (o[k] < -h || o[k] > h) return false;
      continue;
    }
    float inv = 1.0f / d[k];
    float t1 = (-h - o[k]) * inv, t2 = (h - o[k]) * inv;
    float near = std::min(t1, t2), far = std::max(t1, t2);
    if (near > enter) {
      enter = near;
      axis = k;
      sign = d[k] > 0 ? -1.0f : 1.0f;
    }
    leave = std::min(leave, far);
    if (enter > leave) return false;
  }
  if (axis < 0 || enter < 0 || enter >= fraction) return false;
  fraction = enter;
  normal = s.basis.getColumn(axis) * sign;
  return true;
}

bool RaySphereHit(const PhysicsWorld::Impl::RayShape& s, const btVector3& from,
                  const btVector3& delta, float& fraction, btVector3& normal) {
  btVector3 m = from - s.origin;
  float r = s.half.x();
  float c = m.length2() - r * r;
  if (c <= 0) return false;  // starts inside
  float a = delta.length2();
  float b = m.dot(delta);
  if (b >= 0) return false;
  float disc = b * b - a * c;
  if (disc < 0) return false;
  float t = (-b - std::sqrt(disc)) / a;
  if (t < 0 || t >= fraction) return false;
  fraction = t;
  normal = (m + delta * t) / r;
  return true;
}

// Bullet's box test (TestAabbAgainstAabb2) with its six comparisons joined without branches: each
// is as hard to guess as the outcome, so one branch costs fewer misses than six.
inline bool Overlap(const float lo[3], const float hi[3],
                    const PhysicsWorld::Impl::RayIndex::Entry& e) {
  return !(lo[0] > e.max[0]) & !(hi[0] < e.min[0]) & !(lo[1] > e.max[1]) & !(hi[1] < e.min[1]) &
         !(lo[2] > e.max[2]) & !(hi[2] < e.min[2]);
}

}  // namespace

void PhysicsWorld::Impl::BuildRayIndex() {
  RayIndex& ix = rays;
  ix.stale = false;
  ix.shapes.clear();
  for (const StaticWatch& w : statics) {
    ColliderRec& r = *w.rec;
    RayShape s{};
    s.rec = &r;
    s.trigger = r.trigger;
    s.basis = r.local.getBasis();
    s.origin = r.local.getOrigin();
    r.shape->getAabb(r.local, s.min, s.max);
    s.min -= btVector3(kRayPad, kRayPad, kRayPad);
    s.max += btVector3(kRayPad, kRayPad, kRayPad);
    if (r.kind == ShapeKind::Box) {
      s.kind = RayShape::Box;
      s.half = static_cast<const btBoxShape&>(*r.shape).getHalfExtentsWithMargin();
    } else if (r.kind == ShapeKind::Sphere) {
      s.kind = RayShape::Sphere;
      s.half = btVector3(static_cast<const btSphereShape&>(*r.shape).getRadius(), 0, 0);
    } else {
      s.kind = RayShape::Other;
    }
    ix.shapes.push_back(s);
  }
  // Bins along the axis the statics spread most: a track is long and narrow.
  btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
  for (const RayShape& s : ix.shapes) {
    lo.setMin(s.min);
    hi.setMax(s.max);
  }
  size_t n = ix.shapes.size();
  int cells = static_cast<int>(std::clamp<size_t>(n, 1, 512));
  ix.axis = n ? (hi - lo).maxAxis() : 2;
  float extent = n ? hi[ix.axis] - lo[ix.axis] : 0;
  ix.lo = n ? lo[ix.axis] : 0;
  ix.inverseCell = extent > 0 ? cells / extent : 0;
  if (ix.inverseCell == 0) cells = 1;
  auto cellOf = [&](float v) {
    return std::clamp(static_cast<int>((v - ix.lo) * ix.inverseCell), 0, cells - 1);
  };
  ix.cellStart.assign(cells + 1, 0);
  for (const RayShape& s : ix.shapes)
    for (int c = cellOf(s.min[ix.axis]); c <= cellOf(s.max[ix.axis]); ++c) ++ix.cellStart[c + 1];
  for (int c = 0; c < cells; ++c) ix.cellStart[c + 1] += ix.cellStart[c];
  ix.items.resize(ix.cellStart[cells]);
  std::vector<uint32_t> fill(ix.cellStart.begin(), ix.cellStart.end() - 1);
  for (uint32_t i = 0; i < n; ++i) {
    const RayShape& s = ix.shapes[i];
    RayIndex::Entry e{
        {s.min.x(), s.min.y(), s.min.z()}, {s.max.x(), s.max.y(), s.max.z()}, i, s.trigger};
    for (int c = cellOf(s.min[ix.axis]); c <= cellOf(s.max[ix.axis]); ++c) ix.items[fill[c]++] = e;
  }
}

std::optional<RaycastHit> PhysicsWorld::Impl::Raycast(Vec3 origin, Vec3 direction,
                                                      float maxDistance, bool hitTriggers) {
  Vec3 dir = Normalized(direction);
  if (!(maxDistance > 0) || dir == Vec3{}) return std::nullopt;
  float length = std::min(maxDistance, kMaxRayLength);
  if (rayBoxesStale) {
    // Bullet's broadphase boxes of the bodies are swept over the step before the solver moved
    // them, so the ray casts box the bodies themselves, once per step. They leave the broadphase
    // alone: a refresh from here would change the pairs the next step finds, and with them the
    // race. Riders are refreshed at their write-back.
    const btVector3 pad(kRayPad, kRayPad, kRayPad);
    for (auto& b : bodies) {
      if (!b->inWorld) continue;
      b->compound->getAabb(b->body->getWorldTransform(), b->rayMin, b->rayMax);
      b->rayMin -= pad;
      b->rayMax += pad;
    }
    rayBoxesStale = false;
  }
  if (rays.stale) BuildRayIndex();
  const btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
  const btVector3 delta = to - from;

  float fraction = 1;
  btVector3 normal(0, 0, 0);
  ColliderRec* best = nullptr;
  btVector3 rayMin = from, rayMax = from;
  rayMin.setMin(to);
  rayMax.setMax(to);
  const float rayLo[3] = {rayMin.x(), rayMin.y(), rayMin.z()};
  const float rayHi[3] = {rayMax.x(), rayMax.y(), rayMax.z()};
  std::optional<RayCallback> cb;
  auto bulletTest = [&](btCollisionObject& o, const btVector3* boxMin, const btVector3* boxMax) {
    btVector3 aabbMin, aabbMax;
    btBroadphaseProxy* proxy = o.getBroadphaseHandle();
    if (boxMin) {
      aabbMin = *boxMin;
      aabbMax = *boxMax;
    } else if (proxy) {
      aabbMin = proxy->m_aabbMin;
      aabbMax = proxy->m_aabbMax;
    } else {
      o.getCollisionShape()->getAabb(o.getWorldTransform(), aabbMin, aabbMax);
    }
    btScalar param = fraction;
    btVector3 n;
    if (!btRayAabb(from, to, aabbMin, aabbMax, param, n)) return;
    if (!cb) cb.emplace(from, to);
    cb->m_closestHitFraction = fraction;
    cb->m_collisionObject = nullptr;
    const btTransform fromT(btQuaternion::getIdentity(), from);
    const btTransform toT(btQuaternion::getIdentity(), to);
    btCollisionWorld::rayTestSingle(fromT, toT, &o, o.getCollisionShape(), o.getWorldTransform(),
                                    *cb);
    if (!cb->m_collisionObject || cb->m_closestHitFraction >= fraction) return;
    ColliderRec* r = Resolve(cb->m_collisionObject, cb->childIndex);
    if (!r || !r->collider) return;
    fraction = cb->m_closestHitFraction;
    normal = cb->m_hitNormalWorld;
    best = r;
  };

  // Statics, cell by cell over the ray's span along the index axis.
  RayIndex& ix = rays;
  if (!ix.shapes.empty()) {
    int cells = static_cast<int>(ix.cellStart.size()) - 1;
    auto cellOf = [&](float v) {
      return std::clamp(static_cast<int>((v - ix.lo) * ix.inverseCell), 0, cells - 1);
    };
    float a0 = from[ix.axis], a1 = to[ix.axis];
    float lo = std::min(a0, a1), hi = std::max(a0, a1);
    for (int c = cellOf(lo), last = cellOf(hi); c <= last; ++c) {
      for (uint32_t k = ix.cellStart[c]; k < ix.cellStart[c + 1]; ++k) {
        const RayIndex::Entry& e = ix.items[k];
        if (!Overlap(rayLo, rayHi, e)) continue;
        if (e.trigger && !hitTriggers) continue;
        const RayShape& s = ix.shapes[e.shape];
        bool hit = false;
        switch (s.kind) {
          case RayShape::Box:
            hit = RayBoxHit(s, from, delta, fraction, normal);
            break;
          case RayShape::Sphere:
            hit = RaySphereHit(s, from, delta, fraction, normal);
            break;
          case RayShape::Other:
            bulletTest(*s.rec->object, nullptr, nullptr);
            break;
        }
        if (hit) best = s.rec;
      }
    }
  }
  // Bodies and the triggers riding on them.
  for (auto& bp : bodies) {
    BodyRec& b = *bp;
    if (!b.inWorld) continue;
    // Culled here by its box, before the call: most rays pass far from every racer.
    if (!b.children.empty() && TestAabbAgainstAabb2(rayMin, rayMax, b.rayMin, b.rayMax))
      bulletTest(*b.body, &b.rayMin, &b.rayMax);
    if (hitTriggers)
      for (ColliderRec* a : b.attached) bulletTest(*a->object, nullptr, nullptr);
  }

  if (!best || !best->collider) return std::nullopt;
  RaycastHit hit;
  hit.collider = best->collider;
  hit.point = FromBt(from.lerp(to, fraction));
  hit.normal = Normalized(FromBt(normal));
  hit.distance = fraction * length;
  return hit;
}

std::optional<RaycastHit> PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                                bool hitTriggers) const {
  return impl_->Raycast(origin, direction, maxDistance, hitTriggers);
}

}  // namespace stilts
