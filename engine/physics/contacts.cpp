// Contacts and zones: collecting this step's pairs and dispatching enter, stay and exit.
#include "engine/physics/impl.h"

namespace stilts {

// Maps one side of a Bullet contact point back to a collider record. A static or attached object
// carries its record in the user pointer, while a body's object carries the BodyRec, so the
// contact's child index picks the collider from `children`, which must stay in compound order. An
// index outside that list, such as -1, gives null and Collect drops the point.
ColliderRec* PhysicsWorld::Impl::Resolve(const btCollisionObject* o, int index) const {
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

// Works in three passes: gather the points, group them into pairs, then compare those with
// `ongoing`. Queued enters and stays hold index ranges into `raw`, so `raw` must not change until
// Dispatch has delivered them.
void PhysicsWorld::Impl::Collect() {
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
      // The body test also covers attached triggers, so a trigger riding on a body never reports
      // that body's own children.
      if (!r0 || !r1 || r0 == r1 || (r0->body && r0->body == r1->body)) continue;
      bool zone = r0->trigger || r1->trigger;
      // Bullet keeps points that are close but not yet touching. A zone needs real overlap, so a
      // distance of 0.01 is dropped there but kept for a solid pair. A solid pair needs at least
      // one dynamic side.
      if (zone ? pt.getDistance() >= 0 : !Dynamic(*r0) && !Dynamic(*r1)) continue;
      // Ordering by id gives a pair the same key whichever way round Bullet lists it: ids 7 and 3
      // always become a = 3, b = 7.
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
  // std::sort is not stable, so `seq` keeps the points of one pair in the order they were
  // gathered.
  std::sort(raw.begin(), raw.end(), [](const RawPoint& x, const RawPoint& y) {
    return x.key != y.key ? x.key < y.key : x.seq < y.seq;
  });
  // Each run of equal keys becomes one pair with a half-open range: keys 5, 5, 9 give [0, 2) and
  // [2, 3).
  for (uint32_t i = 0; i < raw.size();) {
    uint32_t j = i + 1;
    while (j < raw.size() && raw[j].key == raw[i].key) ++j;
    current.push_back({raw[i].key, raw[i].a, raw[i].b, raw[i].zone, true, false, i, j});
    i = j;
  }

  // Merges two lists sorted by key. With 3, 5 ongoing and 5, 8 current, 3 exits, 5 loses its fresh
  // mark and 8 stays fresh.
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
  // Swapped before any dispatch, so that Dispatch and EndPairs find this step's pairs in
  // `ongoing`.
  ongoing.swap(current);
}

void PhysicsWorld::Impl::EndPairs(ColliderRec& r, bool deliver, bool detaching) {
  std::vector<Pair> ended;
  for (const Pair& p : ongoing)
    if (p.a == &r || p.b == &r) ended.push_back(p);
  if (ended.empty()) return;
  // The pairs leave `ongoing` before any callback runs, and erasing keeps the key order that
  // Collect and Dispatch search by.
  std::erase_if(ongoing, [&](const Pair& p) { return p.a == &r || p.b == &r; });
  if (!deliver) return;
  for (const Pair& p : ended) {
    if (!p.announced) continue;  // its enter was still queued and is now dropped
    Event e{p.zone ? EventKind::ZoneExit : EventKind::ContactExit, p.a, p.b, 0, 0, 0, 0, true};
    // Detach clears the record's collider right after this, and Deliver skips an event without
    // one, so a queued exit would be lost.
    if (dispatching && detaching) {
      Deliver(e);
    } else {
      events.push_back(e);
      if (!dispatching && !holding) Dispatch();
    }
  }
}

void PhysicsWorld::Impl::Dispatch() {
  if (dispatching) return;
  dispatching = true;
  // Index loop: callbacks append exits of colliders they disable.
  for (size_t k = 0; k < events.size(); ++k) {
    // A copy, because a callback may append to `events` and reallocate it.
    Event e = events[k];
    // An enter or stay is stale once either side left the simulation after it was queued; an
    // exit is owed regardless (Deliver still checks that both components exist).
    bool exit = e.kind == EventKind::ContactExit || e.kind == EventKind::ZoneExit;
    if (!exit && (e.a->generation != e.genA || e.b->generation != e.genB)) continue;
    if (e.kind == EventKind::ContactEnter || e.kind == EventKind::ZoneEnter) {
      uint64_t key = (static_cast<uint64_t>(e.a->id) << 32) | e.b->id;
      auto it = std::lower_bound(ongoing.begin(), ongoing.end(), key,
                                 [](const Pair& p, uint64_t k) { return p.key < k; });
      // Marked before delivery: if the enter callback itself disables a collider, EndPairs must
      // already see that an exit is owed.
      if (it != ongoing.end() && it->key == key) it->announced = true;
    }
    Deliver(e);
  }
  events.clear();
  dispatching = false;
}

void PhysicsWorld::Impl::DeliverSide(const Event& e, ColliderRec& self, ColliderRec& other,
                                     bool isA) {
  Contact exitContact;  // no points: constructing it allocates nothing
  // An exit can be delivered from inside an enter or stay callback. Its own Contact leaves
  // `scratch` intact for the callback still reading it.
  Contact& c =
      e.kind == EventKind::ContactEnter || e.kind == EventKind::ContactStay ? scratch : exitContact;
  if (&c == &scratch) {
    scratch.points.clear();
    for (uint32_t k = e.begin; k < e.end; ++k) {
      const RawPoint& p = raw[k];
      // Points lie on the receiving side's surface and normals point toward it, hence the flip for
      // B.
      scratch.points.push_back(
          {FromBt(isA ? p.onA : p.onB), FromBt(isA ? p.normalToA : -p.normalToA), p.distance});
    }
  }
  c.thisCollider = self.collider;
  c.otherCollider = other.collider;
  Receivers* targets[2] = {&self.receivers, nullptr};
  // When the body sits on the collider's own object, a second target would call the same
  // behaviours twice.
  if (self.body && self.body->transform != &self.collider->transform())
    targets[1] = &self.body->receivers;
  for (Receivers* rc : targets) {
    if (!rc) continue;
    if (e.removal && rc->object->pendingDestroy()) continue;
    const std::vector<Behaviour*>& list = rc->Get();
    // Indexed, with the size read again each time, because a nested delivery may rebuild this list
    // after a callback adds a component.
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

}  // namespace stilts
