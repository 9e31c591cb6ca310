// The ad configuration file (assets/ads.json or --ads FILE) and the simulated networks it sets
// up in a world.
#pragma once

#include <string>

#include "ads/ad_service_config.h"
#include "platform/engine.h"
#include "sdk/ads/simulated_ad_networks.h"

namespace stilts {

struct AdsSetup {
  AdServiceConfig adUnits;
  SimulatedAdsConfig networks;
};

/// Reads an ad configuration file; throws DataError naming the file and the JSON path of a bad,
/// missing or unknown value. Read once for the process while the file stays unchanged.
AdsSetup LoadAdsConfig(const std::string& file);

/// Installs the ad unit ids and both simulated networks, seeded from the game's seed.
void InstallAds(World& world, const AdsSetup& setup, uint64_t seed);

}  // namespace stilts
