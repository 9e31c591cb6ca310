// Where the game's data files live: STILTS_ASSETS when set, else the folder the build installed.
#pragma once

#include <string>

namespace stilts {

std::string DefaultAssetDir();

}  // namespace stilts
