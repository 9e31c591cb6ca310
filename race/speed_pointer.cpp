#include "race/speed_pointer.h"

#include "core/scene_refs.h"
#include "race/game_manager.h"

namespace stilts {

void SpeedPointer::onActivated() {
  FindGameManager();
}

// A gauge that starts out shown and is built before the race manager found nothing on
// activation; without this second look it would never report a perfect start.
void SpeedPointer::onFirstTick() {
  if (!gM) FindGameManager();
}

void SpeedPointer::onTick() {
  angle += speed * world().time().deltaTime;
  anglePingPong = PingPong(angle, maxAngle) + kSwingStart;
  transform().SetEulerAngles({0, 0, anglePingPong});
  if (GameManager* gm = gM.get()) gm->isPerfectStart = IsPerfect(anglePingPong);
}

void SpeedPointer::FindGameManager() {
  gM = FindTagged<GameManager>(world(), "GameManager");
}

}  // namespace stilts
