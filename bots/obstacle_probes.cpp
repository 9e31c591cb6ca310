#include "bots/obstacle_probes.h"

#include "platform/physics.h"

namespace stilts {

bool ProbeScaleUp(World& world, Vec3 p, bool scaleUp, int randomInt) {
  auto isObstacle = [](const std::optional<RaycastHit>& hit) {
    return hit && hit->object()->CompareTag("upperObstacle");
  };
  // Offsets and directions are world axes, not the racer's own (it spins as it rolls).
  auto far = Physics::Raycast(world, p + Vec3{0.5f, 5, -5}, Vec3::Forward(), 20);
  if (isObstacle(far))
    scaleUp = false;
  else if (!far)
    scaleUp = !(p.y > 3 && randomInt == 1);
  // The near probes can only lower the legs: once they are down, casting them changes nothing.
  if (scaleUp && isObstacle(Physics::Raycast(world, p + Vec3{0.5f, 0, 0}, Vec3::Forward(), 5)))
    scaleUp = false;
  if (scaleUp && isObstacle(Physics::Raycast(world, p + Vec3{0.5f, 0, 0}, Vec3::Up(), 5)))
    scaleUp = false;
  return scaleUp;
}

}  // namespace stilts
