#include "content/game.h"

#include <cstdlib>

#include "content/level.h"
#include "content/sample_scene.h"
#include "content/tuning.h"
#include "core/saved_progress.h"
#include "core/startup.h"
#include "platform/audio.h"
#include "skins/skin_catalog.h"

namespace stilts {

std::string DefaultAssetDir() {
  if (const char* env = std::getenv("STILTS_ASSETS"); env && *env) return env;
  return STILTS_ASSET_DIR;
}

static void BuildBootScene(World& world) {
  GameObject& boot = world.CreateObject("Startup");
  Startup& startup = boot.AddComponent<Startup>();
  for (int i = 0; i < 2; ++i) {
    GameObject& logo = world.CreateObject(i == 0 ? "QuorrinLogo" : "TessalyLogo");
    auto& rect = logo.AddComponent<UiRect>();
    rect.anchor = {0.5f, i == 0 ? 0.6f : 0.4f};
    rect.size = {320, 120};
    auto& text = logo.AddComponent<UiText>();
    text.text = i == 0 ? "STILTS" : "loading…";
    text.fontSize = i == 0 ? 72 : 28;
    (i == 0 ? startup.quorrinLogo : startup.tessalyLogo) = &rect;
  }
}

void RegisterScenes(World& world, const std::string& assetDir) {
  world.RegisterScene("Boot", BuildBootScene);
  world.RegisterScene("SampleScene", [assetDir](World& w) { BuildSampleScene(w, assetDir); });
}

void ValidateGameData(const std::string& assetDir) {
  Tuning tuning = LoadTuning(assetDir);
  for (const auto& f : tuning.levels) LoadLevelData(assetDir + "/" + f);
  for (const auto& f : tuning.alternativeLevels) LoadLevelData(assetDir + "/" + f);
  LoadSkinCatalog(assetDir);
}

void SetUpGame(World& world, const GameConfig& config) {
  std::string assets = config.assetDir.empty() ? DefaultAssetDir() : config.assetDir;
  // A broken data file stops the game here, before any play.
  if (config.validateData) ValidateGameData(assets);
  world.log().SetEcho(config.echoLog);
  world.SetService<SettingsStore>(config.dataDir.empty()
                                      ? MemorySettingsStore()
                                      : OpenSettingsStore(config.dataDir, &world.log()));
  // Silent until a window installs a mixer; the switches are the saved ones either way.
  SettingsStore& prefs = *world.Service<SettingsStore>();
  world.SetService<Audio>(std::make_unique<NullAudio>(prefs.GetInt(keys::Sound, 1) != 0,
                                                      prefs.GetInt(keys::Music, 1) != 0));
  SdkOptions sdk = config.sdk;
  if (sdk.remoteConfigPath.empty()) sdk.remoteConfigPath = assets + "/remote_config.json";
  if (sdk.eventLogPath.empty() && !config.dataDir.empty())
    sdk.eventLogPath = config.dataDir + "/events.jsonl";
  InstallLocalSdks(world, sdk);
  RegisterScenes(world, assets);
  world.LoadSceneNow(config.skipBoot ? "SampleScene" : "Boot");
}

}  // namespace stilts
