// Sets up a world to run the game: saved progress, service SDKs, the boot scene and
// "SampleScene". The app, the tests, the benchmarks and the simulator all start here.
#pragma once

#include <memory>
#include <string>

#include "platform/engine.h"
#include "platform/settings_store.h"
#include "sdk/local_sdks.h"

namespace stilts {

struct GameConfig {
  uint64_t seed = 1;
  /// Saved progress lives here; empty keeps it in memory (simulations, most tests).
  std::string dataDir;
  /// Root of the data files; defaults to the build's asset directory.
  std::string assetDir;
  SdkOptions sdk;
  /// The ad networks' configuration; empty reads assets/ads.json.
  std::string adsConfigPath;
  bool echoLog = false;
  /// Opens "SampleScene" at once instead of the boot scene (simulations).
  bool skipBoot = false;
  /// Check every data file before building anything (off when the caller already did).
  bool validateData = true;
};

/// The asset directory the build knows (overridable with $STILTS_ASSETS).
std::string DefaultAssetDir();

/// Installs the store and the SDKs, registers the scenes and loads the boot scene.
/// Throws DataDirError for an unusable data directory and DataError for a broken data file.
void SetUpGame(World& world, const GameConfig& config);

/// Loads every data file once (tuning, levels, skins); throws DataError naming the bad value.
void ValidateGameData(const std::string& assetDir);

/// Registers "Boot" and "SampleScene" (called by SetUpGame; tests may call it alone).
void RegisterScenes(World& world, const std::string& assetDir);

}  // namespace stilts
