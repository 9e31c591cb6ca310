// The composition root: installs the saved-progress store and the local service SDKs into a
// world, then hands it to content/ for the scenes. The app, the tests, the benchmarks and the
// simulator all get their set-up worlds here.
#pragma once

#include <cstdint>
#include <functional>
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
  /// Wraps the opened store before anything reads it (the crash tests inject faults here).
  std::function<std::unique_ptr<SettingsStore>(std::unique_ptr<SettingsStore>)> wrapStore;
};

/// Installs the store and the SDKs, registers the scenes and loads the boot scene.
/// Throws DataDirError for an unusable data directory and DataError for a broken data file.
void SetUpGame(World& world, const GameConfig& config);

/// The world of one simulated race: memory store, straight into "SampleScene", data already
/// checked by the caller. Matches the simulator's RaceWorldSetUp.
void SetUpSimulatedRace(World& world, const std::string& assetDir, uint64_t seed);

}  // namespace stilts
