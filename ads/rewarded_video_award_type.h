// The award kinds of a rewarded video.
#pragma once

#include <cstdint>
#include <string_view>

namespace stilts {

enum class RewardedVideoAwardType : int32_t {
  Coins300 = 0,
  LevelPass = 1,
  X2 = 2,
  Keys3 = 3,
  SpeedLevelUp = 4,
  ScalingLevelUp = 5,
  ClaimSkin = 6,
};

/// The kind's name ("Coins300", ...); throws std::out_of_range outside the seven values.
std::string_view ToString(RewardedVideoAwardType kind);

}  // namespace stilts
