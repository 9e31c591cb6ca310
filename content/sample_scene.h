#pragma once

#include <string>

#include "platform/engine.h"

namespace stilts {

/// Builds "SampleScene" from the data in `assetDir`; throws DataError for a broken data file.
void BuildSampleScene(World& world, const std::string& assetDir);

}  // namespace stilts
