/*
 * Moves the camera and then turns it on each rendered tick, and records at creation the start
 * position to which the race manager returns it before a race.
 */
#include "race/camera_script.h"

#include "race/game_manager.h"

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
  // Closes a share of the remaining gap: a followSpeed of 5 with a 0.02 s tick moves the camera a
  // tenth of the way.
  if (goal) self.SetPosition(Lerp(self.position(), goal->transform().position(), followSpeed * dt));

  GameObject* racer = player.get();
  if (!racer) return;
  const GameManager* gm = GameManager::Instance(world());
  const bool racing = gm && gm->onPlay;
  const Vec3 aim = racer->transform().position() + (racing ? lookAhead : startLook);
  if (goal && target == target1) {
    GameObject* eye = looker.get();
    if (!eye) return;
    // The looker snaps to the aim first; the camera then eases toward the rotation it has just
    // taken.
    eye->transform().LookAt(aim, Vec3::Up());
    self.SetRotation(Slerp(self.rotation(), eye->transform().rotation(), lookSpeed * dt));
  } else {
    self.LookAt(aim, Vec3::Up());
  }
}

}  // namespace stilts
