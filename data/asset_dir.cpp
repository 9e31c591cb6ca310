/*
 * Picks the asset folder; an empty STILTS_ASSETS counts as unset.
 */
#include "data/asset_dir.h"

#include <cstdlib>

namespace stilts {

std::string DefaultAssetDir() {
  if (const char* env = std::getenv("STILTS_ASSETS"); env && *env) return env;
  return STILTS_ASSET_DIR;
}

}  // namespace stilts
