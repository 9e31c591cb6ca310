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

// The finish stairs stand in a pit past the ledge where the track ends: a piece over the pit
// would hold a finished racer above the blocks, short of any pay.
TEST(LevelGeometry, NothingCoversTheFinishStairsPit) {
  Tuning t = LoadTuning(DefaultAssetDir());
  std::vector<std::string> files = t.levels;
  files.insert(files.end(), t.alternativeLevels.begin(), t.alternativeLevels.end());
  const float pitFrom = t.stairOffset, pitTo = t.stairOffset + t.stairDepth * t.stairCount;
  const float lowestTop = t.stairBase + t.stairFirst;
  for (const std::string& file : files) {
    LevelData level = LoadLevelData(DefaultAssetDir() + "/" + file);
    auto check = [&](const PieceData& p, float lineZ) {
      if (p.rotation != Vec3{}) return;
      const float from = p.position.z - lineZ - p.size.z / 2, to = from + p.size.z;
      const float top = p.position.y + p.size.y / 2;
      EXPECT_FALSE(from < pitTo - 1e-3f && to > pitFrom + 1e-3f && top > lowestTop)
          << file << ": a piece from " << from << " to " << to << " m past the line";
    };
    for (const PieceData& p : level.track) check(p, level.finishZ);
    for (const PieceData& p : level.finishSection) check(p, 0);  // laid out from the line
  }
}

}  // namespace
}  // namespace stilts
