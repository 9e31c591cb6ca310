// What the builders of "SampleScene" share while they assemble it. Each screen or subsystem
// has a builder of its own (one file each in content/scene/) that reads the parts built before
// it and records its own for the ones after; BuildSampleScene calls them in order, and the
// order is part of the scene (creation order is update and draw order).
//
// A new screen adds its parts struct here, a `BuildX(SceneParts&)` in a file of its own, a call
// in content/sample_scene.cpp, and its buttons in bindings.cpp.
#pragma once

#include <string>
#include <vector>

#include "content/ui_builder.h"
#include "data/tuning.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace stilts {

class CoinReward;
class GameManager;
class RaceState;
class PlayerScript;
class UpgradesMenu;

namespace layout {
constexpr Vec2 kTop{0.5f, 1}, kCenter{0.5f, 0.5f}, kBottom{0.5f, 0};
constexpr Vec2 kTopLeft{0, 1}, kTopRight{1, 1};
}  // namespace layout

struct HudParts {
  GameObject* root = nullptr;
  UiText* coinText = nullptr;   // the race manager's balance text (not drawn)
  UiText* coinShown = nullptr;  // the counter the player sees
  GameObject* pauseButton = nullptr;
  UiText* levelText = nullptr;
  std::vector<Ref<GameObject>> keyImages;
  GameObject* exitButton = nullptr;
  GameObject* coinRewardButton = nullptr;
  UiText* placeBanner = nullptr;  // the place, the moment the player crosses the line
  GameObject* ranks = nullptr;
  std::vector<Ref<UiText>> rankTexts;
  std::vector<Ref<GameObject>> reachedPoints;
  UiInputField* nameField = nullptr;
};

struct GaugeParts {
  GameObject* pointer = nullptr;
  UiText* perfectText = nullptr;
};

struct EndMenuParts {
  GameObject* root = nullptr;
  GameObject* success = nullptr;
  GameObject* fail = nullptr;
  std::vector<Ref<UiText>> finishRankings;
  GameObject* nextButton = nullptr;
  GameObject* chestButton = nullptr;
  GameObject* skipButton = nullptr;
  GameObject* againButton = nullptr;
};

struct CoinPopupParts {
  GameObject* root = nullptr;
  UiText* multiplier = nullptr;
  UiText* coins = nullptr;  // what the multiplier pays
  GameObject* continueButton = nullptr;
  GameObject* x2Button = nullptr;
  GameObject* noThanks = nullptr;
  CoinReward* coinReward = nullptr;
};

struct ChestRoomParts {
  GameObject* offerButton = nullptr;
  GameObject* leaveButton = nullptr;
  GameObject* noThanks = nullptr;
};

struct UpgradesParts {
  GameObject* root = nullptr;
  UpgradesMenu* menu = nullptr;
  GameObject* speedBuy = nullptr;
  GameObject* speedFree = nullptr;
  GameObject* scaleBuy = nullptr;
  GameObject* scaleFree = nullptr;
};

struct PauseParts {
  GameObject* root = nullptr;
  GameObject* resume = nullptr;
  GameObject* settings = nullptr;
  GameObject* quit = nullptr;
  GameObject* settingsRoot = nullptr;
};

/// A world label (a racer's rank or name) for the label declutter.
struct RacerLabel {
  Ref<UiText> text;
  Ref<GameObject> racer;
  bool player = false;
};

struct SceneParts {
  SceneParts(World& world, std::string assets, Tuning t)
      : w(world), ui(world), assetDir(std::move(assets)), tuning(std::move(t)) {}

  World& w;
  UiBuilder ui;
  std::string assetDir;
  Tuning tuning;
  std::vector<Template> levels, alternativeLevels;

  HudParts hud;
  GaugeParts gauge;
  EndMenuParts endMenu;
  CoinPopupParts coinPopup;
  GameManager* gm = nullptr;
  RaceState* race = nullptr;  // the race manager's
  ChestRoomParts chestRoom;
  PlayerScript* player = nullptr;
  std::vector<Ref<GameObject>> racers;  // the player first, then the bots
  UpgradesParts upgrades;
  GameObject* camera = nullptr;
  std::vector<RacerLabel> labels;
  PauseParts pause;
};

/// The level templates from the tuning's level lists.
void BuildLevels(SceneParts& s);
/// Coins, level number, keys, exit and video buttons, live standings and the progress bar.
void BuildHud(SceneParts& s);
/// The start gauge: dial, perfect band, needle and the "perfect start" pop.
void BuildGauge(SceneParts& s);
/// The player's name field.
void BuildNameField(SceneParts& s);
/// The end-of-race menu: win or fail banner, finish order and its buttons.
void BuildEndMenu(SceneParts& s);
/// The finish bonus popup with its multiplier.
void BuildCoinPopup(SceneParts& s);
/// The race manager, given the HUD, gauge and end menu built before it.
void BuildRaceManager(SceneParts& s);
/// The chest room: nine chests and the ways out.
void BuildChestRoom(SceneParts& s);
/// The finish stairs.
void BuildStairs(SceneParts& s);
/// The player's racer and the three bots, each on its start mark with its labels.
void BuildRacers(SceneParts& s);
/// The speed and growth upgrades.
void BuildUpgrades(SceneParts& s);
/// Which control calls which operation.
void BuildBindings(SceneParts& s);
/// The camera rig following the player, and the camera gliding after it.
void BuildCamera(SceneParts& s);
/// The skins button on the start screen, the skin panel with its preview, the progression popup.
void BuildSkins(SceneParts& s);
/// The "no video" notice and the behaviour that shows video offers only while one is ready.
void BuildVideoOffers(SceneParts& s);
/// The pause menu (Escape, focus loss, the pause button) and its settings.
void BuildPauseMenu(SceneParts& s);
/// The first-race hint over the world.
void BuildHint(SceneParts& s);
/// The "LET GO!" prompt, the start gauge's note and the coach that shows them.
void BuildCoach(SceneParts& s);
/// What only changes the looks: the counting coin counter, upgrade buttons greyed when too
/// dear, the label declutter, particles and the camera's framing.
void BuildPresentation(SceneParts& s);

}  // namespace stilts
