// Rigid bodies: mass, mode, teleports, per-step sync and write-back, and the Rigidbody calls.
#include "engine/physics/impl.h"

namespace stilts {

// Shares the body's mass among its compound's colliders by volume and sums their inertia about the
// body origin. With mass 10 and volumes 1 and 3 the shares are 2.5 and 7.5. A kinematic body keeps
// the zero mass ApplyMode gave it; ApplyMode calls this again when it turns dynamic.
void PhysicsWorld::Impl::UpdateMass(BodyRec& b) {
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
        inertia[k] +=
            row.x() * row.x() * own.x() + row.y() * row.y() * own.y() + row.z() * row.z() * own.z();
        // The bracket is the squared distance from axis k: an offset of (0, 2, 0) with share 3
        // adds 12 about x and z, and nothing about y.
        inertia[k] += mi * (d.length2() - d[k] * d[k]);
      }
    }
  } else {
    inertia = btVector3(1, 1, 1) * (0.1f * m);  // a ball of radius 0.5
  }
  // Bullet takes an inertia of 0 as infinite, which would stop the body turning about that axis.
  for (int k = 0; k < 3; ++k) inertia[k] = std::max(inertia[k], 1e-6f * m);
  b.body->setMassProps(m, inertia);
  b.body->updateInertiaTensor();
}

// Gives the Bullet body the mode its Rigidbody asks for and leaves it at rest. b.kinematic is set
// first because UpdateMass reads it. Run it while the body is out of the Bullet world, as AddBody
// does, since Bullet files a body by these flags when it is added.
void PhysicsWorld::Impl::ApplyMode(BodyRec& b) {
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

// Copies the scene pose into Bullet and notes the version and local pose it copied, by which
// SyncBody later tells a move made by the scene from one made by WriteBack. Resetting the
// interpolation pose as well makes the move a jump with no velocity derived from it.
void PhysicsWorld::Impl::TakeTransform(BodyRec& b, bool resetInterpolation) {
  const Transform& t = *b.transform;
  btTransform tr(ToBt(t.rotation()), ToBt(t.position()));
  b.body->setWorldTransform(tr);
  if (resetInterpolation) b.body->setInterpolationWorldTransform(tr);
  rayBoxesStale = true;  // its ray box is where it was
  b.writtenVersion = t.version();
  b.writtenPos = t.localPosition();
  b.writtenRot = t.localRotation();
}

// Pose and mode come before addRigidBody, and the attached colliders last, since their poses
// follow from the body's.
void PhysicsWorld::Impl::AddBody(BodyRec& b) {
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

// Does nothing for a body already out. inWorld is cleared before EndPairs, so a callback that
// removes the body again returns at once.
void PhysicsWorld::Impl::RemoveBody(BodyRec& b, bool deliver, bool detaching) {
  if (!b.inWorld) return;
  dynamics.removeRigidBody(b.body.get());
  for (ColliderRec* a : b.attached) dynamics.removeCollisionObject(a->object.get());
  b.inWorld = false;
  // Copies: exit callbacks may change the lists.
  std::vector<ColliderRec*> members = b.children;
  members.insert(members.end(), b.attached.begin(), b.attached.end());
  // A loop of its own, so that each member has its new generation before the first exit callback
  // can run.
  for (ColliderRec* c : members) ++c->generation;
  for (ColliderRec* c : members) EndPairs(*c, deliver, detaching);
}

// Brings a body up to date before a step: scene moves first, then its colliders' places, then
// mass, and last the gathered pushes, which so act on the new mass and pose.
void PhysicsWorld::Impl::SyncBody(BodyRec& b) {
  Transform& t = *b.transform;
  // An equal version means nothing has touched the transform since the last copy. A changed
  // version with the same local pose is not a teleport and is simply noted.
  if (t.version() != b.writtenVersion) {
    Vec3 s = t.lossyScale();
    // Scale is built into the shapes, so a change marks the colliders of both lists for
    // rebuilding.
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
  // Brings one collider's local pose up to date and returns what Apply reports, or false when
  // nothing moved. The frame and scale of the last composed object are kept between calls, so
  // neighbours on the same object reuse them.
  auto place = [&](ColliderRec& c) {
    const Transform* own = &c.collider->transform();
    if (own == composedOf && !c.shapeDirty && c.chain.size() == composed->chain.size()) {
      // Same object as the collider just composed, so the same chain.
      std::copy(composed->chain.begin(), composed->chain.end(), c.chain.begin());
      return Apply(c, frame, scale);
    }
    // A dirty shape counts as moved even if its chain did not change, so that Apply still runs.
    ChainState cs = c.shapeDirty ? ChainState::Moved : CheckChain(c.chain, &t);
    if (cs == ChainState::Same) return false;
    // A collider that now belongs to another body is merely listed here and keeps its old place
    // for now, so the lists being looped over do not change.
    if (cs == ChainState::Restructured && FindHome(c.collider->gameObject()) != &b) {
      rehome.push_back(&c);
      return false;
    }
    if (own == composedOf) {
      c.chain = composed->chain;
    } else {
      // A root body has its scale on its own transform, as read at its last change.
      Compose(*own, &t, frame, scale, c.chain, t.parent() ? nullptr : &b.scale);
      composed = &c;
      composedOf = own;
    }
    return Apply(c, frame, scale);
  };
  for (size_t i = 0; i < b.children.size(); ++i) {
    ColliderRec& c = *b.children[i];
    if (place(c)) {
      // The false puts off the bounds update, done once below for all moved children. Inertia
      // depends on the local poses, hence massDirty.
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
  // The sum of the pushes since the last sync goes to Bullet once and is then zeroed, so a push
  // lasts one step and must be given again to continue.
  if (!b.kinematic) {
    if (b.force != Vec3{}) b.body->applyCentralForce(ToBt(b.force));
    if (b.torque != Vec3{}) b.body->applyTorque(ToBt(b.torque));
  }
  b.force = b.torque = Vec3{};
}

// Carries a stepped body's pose back to the scene. Kinematic bodies skip the first part, as their
// pose comes from the transform.
void PhysicsWorld::Impl::WriteBack(BodyRec& b) {
  const btTransform& tr = b.body->getWorldTransform();
  if (!b.kinematic) {
    Transform& t = *b.transform;
    Vec3 p = FromBt(tr.getOrigin());
    Quat q = FromBt(tr.getRotation());
    // Without a parent, local and world pose are the same, so the conversion through a parent is
    // spared.
    if (!t.parent()) {
      t.SetLocalPosition(p);
      t.SetLocalRotation(q);
    } else {
      t.SetPosition(p);
      t.SetRotation(q);
    }
    // Read back from the transform, not taken from p and q: conversion through a parent can round,
    // and SyncBody compares exactly.
    b.writtenPos = t.localPosition();
    b.writtenRot = t.localRotation();
    b.writtenVersion = t.version();
  }
  // Attached colliders are collision objects of their own that Bullet does not move with the body,
  // so pose and bounds are set by hand, for kinematic bodies too.
  for (ColliderRec* a : b.attached) {
    a->object->setWorldTransform(tr * a->local);
    dynamics.updateSingleAabb(a->object.get());
  }
}

// Scales the whole vector, so the spin axis stays: with a cap of 7, (6, 8, 0) of length 10 becomes
// (4.2, 5.6, 0). A negative cap means no limit; a cap of 0 stops the spin.
void PhysicsWorld::Impl::ClampAngularSpeeds() {
  for (auto& bp : bodies) {
    BodyRec& b = *bp;
    if (!b.inWorld || b.kinematic) continue;
    float cap = b.rb->maxAngularVelocity();
    btVector3 w = b.body->getAngularVelocity();
    float len2 = w.length2();
    if (cap >= 0 && len2 > cap * cap) b.body->setAngularVelocity(w * (cap / std::sqrt(len2)));
  }
}

// Builds the record and an empty compound, enters the world if the object is active, then takes
// over colliders that were already below it.
void PhysicsWorld::Attach(Rigidbody& rb) {
  auto rec = std::make_unique<BodyRec>();
  BodyRec& b = *rec;
  b.rb = &rb;
  b.transform = &rb.transform();
  b.mass = std::max(rb.mass_, kMinMass);
  b.compound = std::make_unique<btCompoundShape>(false);
  // No motion state is given, since TakeTransform and WriteBack carry the poses.
  btRigidBody::btRigidBodyConstructionInfo info(b.mass, nullptr, b.compound.get(),
                                                btVector3(1, 1, 1));
  b.body = std::make_unique<btRigidBody>(info);
  b.body->setUserIndex(kBody);
  // The record lives behind a unique_ptr, so this address stays good when the list of bodies
  // grows.
  b.body->setUserPointer(&b);
  // Bullet multiplies velocity by (1 - d)^dt. A damping of 2 gives d = 0.865, which leaves 0.135
  // of the speed after a second.
  b.body->setDamping(1 - std::exp(-rb.linearDamping_), 1 - std::exp(-rb.angularDamping_));
  b.body->setFriction(rb.friction_);
  b.body->setLinearFactor(ToBt(rb.linearFreedom_));
  b.body->setAngularFactor(ToBt(rb.angularFreedom_));
  b.scale = b.transform->lossyScale();
  b.receivers.object = &rb.gameObject();
  rb.record_ = &b;
  impl_->bodies.push_back(std::move(rec));
  if (rb.gameObject().activeInHierarchy()) impl_->AddBody(b);
  // Colliders already in the subtree move into the new compound.
  std::vector<ColliderRec*> adopt;
  // FindHome decides who moves, so a collider whose home is another body further down stays there.
  // Candidates are gathered first and placed after the walk.
  auto walk = [&](auto& self, const Transform& t) -> void {
    for (const auto& comp : t.gameObject().components())
      if (auto* c = dynamic_cast<Collider*>(comp.get()))
        if (auto* r = c->record_)
          if (r->place != Place::None && r->body != &b && impl_->FindHome(c->gameObject()) == &b)
            adopt.push_back(r);
    for (const Transform* child : t.children()) self(self, *child);
  };
  walk(walk, rb.transform());
  for (ColliderRec* r : adopt) impl_->Unplace(*r, true, false);
  for (ColliderRec* r : adopt) impl_->Place(*r);
}

// Compares what the object wants with what Bullet has: enter, leave or change mode. The mode
// change goes round RemoveBody, so no exit callbacks run, but AddBody still leaves the body at
// rest.
void PhysicsWorld::Refresh(Rigidbody& rb) {
  auto& b = *rb.record_;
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

// Takes the body out for good and leaves its colliders queued for a new home. The detached flag is
// set first, so it is already visible while exit callbacks run.
void PhysicsWorld::Detach(Rigidbody& rb, bool deliverExits) {
  auto* b = rb.record_;
  b->detached = true;
  impl_->RemoveBody(*b, deliverExits, true);
  // Members lose their home; unless they go too, they are placed again at the next step.
  std::vector<ColliderRec*> members = b->children;
  members.insert(members.end(), b->attached.begin(), b->attached.end());
  for (ColliderRec* c : members) {
    if (c->place == Place::Attached) {
      // Bullet's body keeps a pointer to each ignored object, so the entry goes before the object
      // is freed.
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
  rb.record_ = nullptr;
  auto& list = impl_->bodies;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == b; });
  // The record is parked, not freed, so pointers to it held elsewhere do not dangle as soon as
  // this returns.
  impl_->deadBodies.push_back(std::move(*it));
  list.erase(it);
}

// For a body that is out or kinematic, storing the mass is enough: ApplyMode applies it on entry
// or on the change to dynamic.
void PhysicsWorld::MassChanged(Rigidbody& rb) {
  auto& b = *rb.record_;
  b.mass = std::max(rb.mass_, kMinMass);
  if (b.inWorld && !b.kinematic) impl_->UpdateMass(b);
}

void PhysicsWorld::MaterialChanged(Rigidbody& rb) {
  auto& b = *rb.record_;
  // Per-second damping: velocity decays as e^(-damping·t), whatever the step.
  b.body->setDamping(1 - std::exp(-std::max(rb.linearDamping_, 0.0f)),
                     1 - std::exp(-std::max(rb.angularDamping_, 0.0f)));
  b.body->setFriction(rb.friction_);
  b.body->setLinearFactor(ToBt(rb.linearFreedom_));
  b.body->setAngularFactor(ToBt(rb.angularFreedom_));
}

// A Force is gathered until the next SyncBody; other modes change the velocity at once and are
// dropped while the body is out of the world.
void PhysicsWorld::AddForce(Rigidbody& rb, Vec3 force, ForceMode mode) {
  auto& b = *rb.record_;
  if (rb.isKinematic()) return;
  if (mode == ForceMode::Force) {
    b.force += force;
  } else if (b.inWorld) {
    // Takes in a pending scene move first, so a move followed by a push happens in that order.
    impl_->CatchUpTeleport(b);
    b.body->applyCentralImpulse(ToBt(force));
  }
}

void PhysicsWorld::AddTorque(Rigidbody& rb, Vec3 torque, ForceMode mode) {
  auto& b = *rb.record_;
  if (rb.isKinematic()) return;
  if (mode == ForceMode::Force) {
    b.torque += torque;
  } else if (b.inWorld) {
    impl_->CatchUpTeleport(b);
    b.body->applyTorqueImpulse(ToBt(torque));
  }
}

Vec3 PhysicsWorld::Velocity(const Rigidbody& rb) const {
  return FromBt(rb.record_->body->getLinearVelocity());
}

// Ignored for kinematic bodies, whose velocity Bullet derives from their moves. A velocity set
// while the body is out is lost on entry, where ApplyMode zeroes it.
void PhysicsWorld::SetVelocity(Rigidbody& rb, Vec3 v) {
  auto& b = *rb.record_;
  if (b.kinematic) return;
  impl_->CatchUpTeleport(b);
  b.body->setLinearVelocity(ToBt(v));
}

Vec3 PhysicsWorld::AngularVelocity(const Rigidbody& rb) const {
  return FromBt(rb.record_->body->getAngularVelocity());
}

// The speed limit is not applied here but in ClampAngularSpeeds.
void PhysicsWorld::SetAngularVelocity(Rigidbody& rb, Vec3 w) {
  auto& b = *rb.record_;
  if (b.kinematic) return;
  impl_->CatchUpTeleport(b);
  b.body->setAngularVelocity(ToBt(w));
}

}  // namespace stilts
