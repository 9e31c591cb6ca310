// The three ray probes a bot steers by, shared with the autopilot so both decide alike.
#pragma once

#include "platform/math.h"

namespace stilts {
class World;
}

namespace stilts {

/// Whether to grow, from the probes at world position `p`: `previous` is the last decision
/// (kept when the far probe meets a plain collider) and `randomInt` the rhythm's value (0..7).
/// Probes cast in `world`.
bool ProbeScaleUp(World& world, Vec3 p, bool previous, int randomInt);

}  // namespace stilts
