// The scene-editor values: racer shape and drive, gauge, camera, stairs and the level list.
// Each value is declared once with its default, range and meaning (data/tuning.cpp).
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/math.h"

namespace stilts {

struct RacerTuning {
  float maxSize = 4.0f;
  float minSize = 1.0f;
  float size = 1.0f;
  float scaleDownSpeed = 0.05f;
  float acceleration = 12.0f;
  float force = 12.0f;
  float maxSizeMesh = 4.0f;
  float minSizeMesh = 1.0f;
  float boosterTorqueMultiplier = 2.0f;
  float boosterForceMultiplier = 2.0f;
  float boosterMaxSpeedMultiplier = 2.0f;
};

struct BodyTuning {
  float mass = 1.0f;
  Vec3 body{0.9f, 0.9f, 0.9f};
  float legReach = 1.0f;  // centre to foot at leg size 1
  float legThickness = 0.25f;
  Vec3 foot{0.5f, 0.2f, 0.2f};
  float friction = 0.8f;
  float linearDamping = 0.0f;
  float angularDamping = 0.05f;
};

struct Tuning {
  BodyTuning body;
  RacerTuning player;
  std::vector<RacerTuning> bots;  // one per bot, three
  std::vector<Vec3> startMarks;   // player first, then the bots
  float gaugeSpeed = 120.0f;
  float gaugeMaxAngle = 100.0f;
  Vec3 cameraOffset{4.5f, 7.0f, -11.0f};
  float cameraFollowSpeed = 4.0f;
  float cameraLookSpeed = 6.0f;
  float cameraFieldOfView = 60.0f;  // vertical, degrees, for a 9:16 view
  // The lens shift before a race and in one, in shares of the half height (CameraScript).
  float cameraStartShiftX = 0.0f;
  float cameraStartShiftY = 0.0f;
  float cameraRaceShiftX = 0.0f;
  float cameraRaceShiftY = 0.0f;
  int stairCount = 20;
  float stairFirst = 1.0f;  // multiplier (and height) of the first block
  float stairStep = 0.2f;   // each block this much higher
  float stairDepth = 3.0f;
  float stairOffset = 30.0f;  // z from the finish line to the first block
  float stairBase = 0;        // y of the blocks' bottom; below 0 they stand in a pit past a ledge
  float stairWall = 0;        // height of the walls between blocks, over the higher of the two
  float stairWallThickness = 0.3f;
  float trackWidth = 10.0f;
  int coinValue = 1;  // coins a track coin pays the player
  std::vector<std::string> levels;
  std::vector<std::string> alternativeLevels;
};

/// Loads assets/tuning.json; throws DataError naming the file and key for a bad value. The record
/// is made once for the process while the file and the level files it names stay unchanged
/// (data/data_cache.h).
Tuning LoadTuning(const std::string& assetDir);
/// The same from parsed JSON, `file` naming it in errors; level paths must lie in `assetDir`.
Tuning ParseTuning(const nlohmann::json& json, const std::string& file,
                   const std::string& assetDir);

}  // namespace stilts
