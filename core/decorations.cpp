/*
 * Moves scene objects a little on each frame or physics step; a behaviour whose target or body is
 * unset skips its step.
 */
#include "core/decorations.h"

namespace stilts {

void JustRotate::onTick() {
  transform().Rotate(Vec3::Forward(), turnSpeed * world().time().deltaTime);
}

void JustRotateWithPyhsics::onCreated() {
  rb = gameObject().GetComponent<Rigidbody>();
}

void JustRotateWithPyhsics::onPhysicsTick() {
  if (Rigidbody* body = rb.get()) body->SetAngularVelocity(torque);
}

void JustScale::onPhysicsTick() {
  size += speed * world().time().fixedDeltaTime;
  // Folds the running sum back and forth: with maxSize 0.5, a size of 0.7 folds to 0.3, giving a y
  // scale of 1.3.
  sizePingPong = PingPong(size, maxSize) + 1;
  Vec3 s = transform().localScale();
  transform().SetLocalScale({s.x, sizePingPong, s.z});
}

void LookAt::onTick() {
  if (GameObject* t = target.get()) transform().LookAt(t->transform().position(), Vec3::Up());
}

void TargetScript::onTick() {
  GameObject* racer = plyr.get();
  if (!racer) return;
  Vec3 own = transform().position();
  Vec3 p = racer->transform().position();
  transform().SetPosition({own.x, p.y, p.z});
}

}  // namespace stilts
