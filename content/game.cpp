/*
 * Sets up the two scenes by name, checks the data files and opens menu screens on request.
 * RegisterScenes hands the world a builder for each scene, and a builder fills the world it is
 * given. A world that goes straight to the race scene gets its services from CreateRaceServices
 * instead of the boot builder.
 */
#include "content/game.h"

#include "ads/advertisement_helper.h"
#include "content/pause_menu.h"
#include "content/sample_scene.h"
#include "content/scene/skin_screens.h"
#include "core/startup.h"
#include "data/level_data.h"
#include "data/tuning.h"
#include "services/cloud_services_helper.h"
#include "services/progression_analytics.h"
#include "services/start_steps.h"
#include "skins/skin_catalog.h"

namespace stilts {

static void BuildBootScene(World& world) {
  // The ad service starts loading at its first tick, so it joins at boot rather than first use.
  AdvertisementHelper::Create(world);
  GameObject& boot = world.CreateObject("Startup");
  Startup& startup = boot.AddComponent<Startup>();
  startup.steps = ServiceStartSteps();
  // Pass 0 makes the title at 0.6 of the height in size 72, pass 1 the loading line at 0.4 in size
  // 28.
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

void CreateRaceServices(World& world) {
  CloudServicesHelper::Create(world);
  AdvertisementHelper::Create(world);
  ProgressionAnalyticsScr::Create(world);
}

void RegisterScenes(World& world, const std::string& assetDir) {
  world.RegisterScene("Boot", BuildBootScene);
  // The folder is captured by copy, so the builder does not depend on the caller's string.
  world.RegisterScene("SampleScene", [assetDir](World& w) { BuildSampleScene(w, assetDir); });
}

void ValidateGameData(const std::string& assetDir) {
  // Tuning comes first because it names the level files.
  Tuning tuning = LoadTuning(assetDir);
  for (const auto& f : tuning.levels) LoadLevelData(assetDir + "/" + f);
  for (const auto& f : tuning.alternativeLevels) LoadLevelData(assetDir + "/" + f);
  LoadSkinCatalog(assetDir);
}

bool OpenScreen(World& world, const std::string& screen) {
  if (screen == "pause") return OpenPauseMenu(world);
  if (screen == "chests") return OpenChestRoom(world);
  return OpenSkinScreen(world, screen);
}

}  // namespace stilts
