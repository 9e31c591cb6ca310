// The services the boot brings up, in boot order: the game-analytics adapter, the cloud
// services, the social SDK adapter.
#pragma once

#include <vector>

#include "core/startup.h"

namespace stilts {

inline constexpr float kProgressionAnalyticsInitTimeout = 5.0f;
inline constexpr float kCloudServicesInitTimeout = 5.0f;
inline constexpr float kSocialSdkInitTimeout = 5.0f;

/// The boot scene builder hands these to its Startup.
std::vector<StartStep> ServiceStartSteps();

}  // namespace stilts
