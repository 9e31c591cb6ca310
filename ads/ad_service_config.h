// The ad service's deployment values: the primary network's ad unit ids and the fallback
// network's game id. Installed in the world by whoever sets the game up; none is a secret.
#pragma once

#include <string>

namespace stilts {

struct AdServiceConfig {
  /// 32 lowercase hexadecimal characters each.
  std::string rewardedVideoAdUnitAndroid = "5f1e0c2a9b7d4e3f8a6c1b0d2e4f6a8c";
  std::string interstitialAdUnitAndroid = "a3c5e7f9b1d3f5a7c9e1b3d5f7a9c1e3";
  std::string interstitialAdUnitiOS = "0e2d4c6b8a9f1e3d5c7b9a1f3e5d7c9b";
  /// 7 decimal digits.
  std::string FallbackGameIdAndroid = "4012345";
};

/// True for 32 lowercase hexadecimal characters.
bool IsWellFormedAdUnitId(const std::string& id);
/// True for 7 decimal digits.
bool IsWellFormedGameId(const std::string& id);

}  // namespace stilts
