/*
 * Builds a three-part chain: a rig whose TargetScript is given the player, a camera target hung
 * from the rig at the tuned offset, and a camera whose CameraScript is given that target. The
 * first racer is read and the finished camera is stored in both the scene parts and the race
 * manager, so the racers and the manager must exist before this runs.
 */
#include "content/scene/scene_parts.h"
#include "core/decorations.h"
#include "platform/render.h"
#include "race/camera_script.h"
#include "race/game_manager.h"

namespace stilts {

// A rig follows the player's height and progress; the camera glides after it.
void BuildCamera(SceneParts& s) {
  World& w = s.w;
  const Tuning& t = s.tuning;
  GameObject& player = *s.racers.front();
  GameObject& rig = w.CreateObject("CameraRig");
  rig.transform().SetPosition({t.startMarks[0].x, t.startMarks[0].y, t.startMarks[0].z});
  rig.AddComponentWith<TargetScript>([&](TargetScript& ts) { ts.plyr = player; });
  GameObject& camTarget = w.CreateObject("CameraTarget", &rig.transform());
  camTarget.transform().SetLocalPosition(t.cameraOffset);
  GameObject& camera = w.CreateObject("Main Camera");
  s.camera = &camera;
  // The target's world position already includes the rig's start mark and the offset, so the
  // camera begins in place, not at the origin.
  camera.transform().SetPosition(camTarget.transform().position());
  camera.transform().LookAt(player.transform().position());
  camera.AddComponentWith<Camera>([&](Camera& c) { c.fieldOfView = t.cameraFieldOfView; });
  GameObject& looker = w.CreateObject("Looker", &camera.transform());
  camera.AddComponentWith<CameraScript>([&](CameraScript& c) {
    c.target = camTarget;
    c.target1 = camTarget;
    c.looker = looker;
    c.followSpeed = t.cameraFollowSpeed;
    c.lookSpeed = t.cameraLookSpeed;
    c.startShift = {t.cameraStartShiftX, t.cameraStartShiftY};
    c.raceShift = {t.cameraRaceShiftX, t.cameraRaceShiftY};
  });
  s.gm->mainCamera = camera;
}

}  // namespace stilts
