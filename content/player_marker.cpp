#include "content/player_marker.h"

#include "platform/physics.h"

namespace stilts {

void PlayerRing::onTick() {
  if (!world().isRendered() || !racer) return;
  Vec3 at = racer->transform().position();
  // The racer's own colliders hold the ray's start and are not hit: the first hit is the
  // ground it rolls on (track, ramp or stairs).
  auto hit = Physics::Raycast(world(), at, Vec3{0, -1, 0}, reach, false);
  float ground = hit ? hit->point.y : at.y - 1;
  transform().SetPosition({at.x, ground + 0.03f, at.z});
}

}  // namespace stilts
