// "SampleScene": the race manager and its menus, the player's racer, three bots, the finish
// stairs, the camera and the start gauge, wired the way the scene editor would.
#include "content/sample_scene.h"

#include "content/scene/scene_parts.h"
#include "skins/skin_manager.h"

namespace stilts {

void BuildSampleScene(World& w, const std::string& assetDir) {
  SceneParts s(w, assetDir, LoadTuning(assetDir));
  BuildLevels(s);
  w.CreateObject("SkinManager").AddComponent<SkinManager>(assetDir);
  BuildHud(s);
  BuildGauge(s);
  BuildNameField(s);
  BuildEndMenu(s);
  BuildCoinPopup(s);
  BuildRaceManager(s);
  BuildChestRoom(s);
  BuildStairs(s);
  BuildRacers(s);
  BuildUpgrades(s);
  BuildBindings(s);
  BuildCamera(s);
  BuildSkins(s);
  BuildVideoOffers(s);
  BuildHint(s);
  BuildCoach(s);
  BuildPauseMenu(s);
  BuildPresentation(s);
}

}  // namespace stilts
