#include "race/camera_script.h"

#include "platform/render.h"
#include "platform/ui.h"
#include "race/game_manager.h"

namespace stilts {

void CameraScript::onCreated() {
  if (GameObject* t = target1.get()) firstTransform = t->transform().position();
}

void CameraScript::onFirstTick() {
  player = world().FindWithTag("Player");
  shift_ = startShift;
}

void CameraScript::FrameLens(float dt) {
  Camera* lens = gameObject().GetComponent<Camera>();
  if (!lens) return;
  const GameManager* gm = GameManager::Instance(world());
  const Vec2 goal = gm && gm->onPlay ? raceShift : startShift;
  const float share = Clamp(lookSpeed * dt, 0.0f, 1.0f);
  shift_ = {Lerp(shift_.x, goal.x, share), Lerp(shift_.y, goal.y, share)};
  // In shares of the half height of a 9:16 view: a window of another shape sees as wide or as
  // high as it does (Camera::TanHalfY), and its lens shifts by as many degrees.
  const float aspect = world().ui().viewAspect(), reference = lens->TanHalfY(1.0f);
  const float tanY = lens->TanHalfY(aspect);
  lens->lensShiftX = shift_.x * reference / (tanY * aspect);
  lens->lensShiftY = shift_.y * reference / tanY;
}

void CameraScript::onTick() {
  // Nothing but the drawn frame looks through the camera.
  if (!world().isRendered()) return;
  const float dt = world().time().deltaTime;
  Transform& self = transform();
  GameObject* goal = target.get();
  if (goal) self.SetPosition(Lerp(self.position(), goal->transform().position(), followSpeed * dt));
  FrameLens(dt);

  GameObject* racer = player.get();
  if (!racer) return;
  const Vec3 aim = racer->transform().position();
  if (goal && target == target1) {
    GameObject* eye = looker.get();
    if (!eye) return;
    eye->transform().LookAt(aim, Vec3::Up());
    self.SetRotation(Slerp(self.rotation(), eye->transform().rotation(), lookSpeed * dt));
  } else {
    self.LookAt(aim, Vec3::Up());
  }
}

}  // namespace stilts
