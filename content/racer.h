// Builds a racer body: a rigid body with a centre box, the physical legs (a cross of two spokes,
// each reaching over its two feet) and the visible leg meshes, dressed through a SkinController.
#pragma once

#include <string>

#include "data/tuning.h"
#include "platform/engine.h"

namespace stilts {

class SkinController;

struct RacerParts {
  GameObject* root = nullptr;
  GameObject* legs = nullptr;      // physical legs: scaled (1, size, size)
  GameObject* legsMesh = nullptr;  // visible leg meshes: scaled (1, meshSize, meshSize)
  SkinController* skin = nullptr;
};

/// Creates the racer's objects at `start`; behaviours are added by the caller.
RacerParts BuildRacerBody(World& world, const std::string& name, const std::string& tag, Vec3 start,
                          const BodyTuning& body);

}  // namespace stilts
