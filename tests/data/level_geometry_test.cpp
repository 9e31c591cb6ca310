// Shipped level geometry that the physics cannot cope with.
#include <gtest/gtest.h>

#include <algorithm>

#include "content/game.h"
#include "data/level_data.h"
#include "data/tuning.h"

namespace stilts {
namespace {

float LowestFaceTop(const PieceData& p) {
  Quat r = Quat::Euler(p.rotation);
  float top = -1e9f;
  for (float x : {-0.5f, 0.5f})
    for (float z : {-0.5f, 0.5f})
      top = std::max(top, (p.position + r * Vec3{x * p.size.x, -0.5f * p.size.y, z * p.size.z}).y);
  return top;
}

// A speed-up ramp is a thin plank tilted out of the ground: a racer landing on it from a jump
// can push a leg through it into the hollow beneath and stay pinned there. Its underside must
// stay below the ground along its whole length, so there is no hollow to fall into.
TEST(LevelGeometry, SpeedUpRampsAreSolidDownToTheGround) {
  Tuning t = LoadTuning(DefaultAssetDir());
  std::vector<std::string> files = t.levels;
  files.insert(files.end(), t.alternativeLevels.begin(), t.alternativeLevels.end());
  for (const std::string& file : files) {
    LevelData level = LoadLevelData(DefaultAssetDir() + "/" + file);
    for (const PieceData& ramp : level.accelerateLines)
      EXPECT_LE(LowestFaceTop(ramp), 0.0f) << file;
  }
}

}  // namespace
}  // namespace stilts
