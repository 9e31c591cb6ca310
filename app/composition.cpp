#include "app/composition.h"

#include "app/ads_setup.h"
#include "content/game.h"
#include "core/saved_progress.h"
#include "platform/audio.h"
#include "platform/haptics.h"
#include "platform/settings_store.h"

namespace stilts {

void SetUpGame(World& world, const GameConfig& config) {
  std::string assets = config.assetDir.empty() ? DefaultAssetDir() : config.assetDir;
  // A broken data file stops the game here, before any play.
  if (config.validateData) ValidateGameData(assets);
  world.log().SetEcho(config.echoLog);
  std::unique_ptr<SettingsStore> store = config.dataDir.empty()
                                             ? MemorySettingsStore()
                                             : OpenSettingsStore(config.dataDir, &world.log());
  if (config.wrapStore) store = config.wrapStore(std::move(store));
  world.SetService<SettingsStore>(std::move(store));
  // Silent until a window installs a mixer; the switches are the saved ones either way.
  SettingsStore& prefs = *world.Service<SettingsStore>();
  world.SetService<Audio>(std::make_unique<NullAudio>(prefs.GetInt(keys::Sound, 1) != 0,
                                                      prefs.GetInt(keys::Music, 1) != 0));
  world.SetService<Haptics>(std::make_unique<NullHaptics>(prefs.GetInt(keys::Vibration, 1) != 0));
  // An edited or damaged value must not reach the game's arithmetic.
  if (int n = progress::ClampStoredValues(*world.Service<SettingsStore>()))
    world.log().Warning("clamped " + std::to_string(n) + " saved values into their ranges");
  SdkOptions sdk = config.sdk;
  if (sdk.remoteConfigPath.empty()) sdk.remoteConfigPath = assets + "/remote_config.json";
  if (sdk.servicesConfigPath.empty()) sdk.servicesConfigPath = assets + "/services.json";
  if (sdk.eventLogPath.empty() && !config.dataDir.empty())
    sdk.eventLogPath = config.dataDir + "/events.jsonl";
  InstallLocalSdks(world, sdk);
  InstallAds(
      world,
      LoadAdsConfig(config.adsConfigPath.empty() ? assets + "/ads.json" : config.adsConfigPath),
      config.seed);
  RegisterScenes(world, assets);
  if (config.skipBoot) CreateRaceServices(world);
  world.LoadSceneNow(config.skipBoot ? "SampleScene" : "Boot");
}

void SetUpSimulatedRace(World& world, const std::string& assetDir, uint64_t seed) {
  GameConfig config;
  config.seed = seed;
  config.assetDir = assetDir;
  config.skipBoot = true;  // straight into the race scene: services answer their defaults
  config.validateData = false;
  SetUpGame(world, config);
  // The balance is that of any race: the first race's slowed lesson at the first wall stays out.
  world.Service<SettingsStore>()->SetInt(keys::FirstWallTaught, 1);
}

}  // namespace stilts
