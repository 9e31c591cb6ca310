#include "race/camera_script.h"

namespace stilts {

void CameraScript::onCreated() {
  if (GameObject* t = target1.get()) firstTransform = t->transform().position();
}

void CameraScript::onFirstTick() {
  player = world().FindWithTag("Player");
}

void CameraScript::onTick() {
  // Nothing but the drawn frame looks through the camera.
  if (!world().isRendered()) return;
  const float dt = world().time().deltaTime;
  Transform& self = transform();
  GameObject* goal = target.get();
  if (goal) self.SetPosition(Lerp(self.position(), goal->transform().position(), followSpeed * dt));

  GameObject* racer = player.get();
  if (!racer) return;
  const Vec3 racerPosition = racer->transform().position();
  if (goal && target == target1) {
    GameObject* eye = looker.get();
    if (!eye) return;
    eye->transform().LookAt(racerPosition, Vec3::Up());
    self.SetRotation(Slerp(self.rotation(), eye->transform().rotation(), lookSpeed * dt));
  } else {
    self.LookAt(racerPosition, Vec3::Up());
  }
}

}  // namespace stilts
