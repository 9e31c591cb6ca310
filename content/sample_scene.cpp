// "SampleScene": the race manager and its menus, the player's racer, three bots, the finish
// stairs, the camera and the start gauge, wired the way the scene editor would.
#include "content/sample_scene.h"

#include <stdexcept>

#include "bots/bot_ai.h"
#include "bots/camera_script.h"
#include "bots/decorations.h"
#include "bots/speed_pointer.h"
#include "content/bot_names.h"
#include "content/level.h"
#include "content/racer.h"
#include "content/ui_builder.h"
#include "content/video_offers.h"
#include "content/world_label.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "progression/chests.h"
#include "progression/coin_reward.h"
#include "progression/upgrades_menu.h"
#include "race/game_manager.h"
#include "race/player_script.h"
#include "skins/skin_controller.h"
#include "skins/skin_manager.h"

namespace stilts {

namespace {

constexpr Vec2 kTop{0.5f, 1}, kCenter{0.5f, 0.5f}, kBottom{0.5f, 0};
constexpr Vec2 kTopLeft{0, 1}, kTopRight{1, 1};

// The tuning both racer kinds share (their fields carry the same names).
template <class Racer>
void ApplyTuning(Racer& r, const RacerTuning& t) {
  r.maxSize = t.maxSize;
  r.minSize = t.minSize;
  r.size = t.size;
  r.scaleDownSpeed = t.scaleDownSpeed;
  r.acceleration = t.acceleration;
  r.force = t.force;
  r.maxSizeMesh = t.maxSizeMesh;
  r.minSizeMesh = t.minSizeMesh;
  r.meshSize = t.minSizeMesh;
  if constexpr (std::is_same_v<Racer, PlayerScript>) {
    r.boosterTorqueMultiplier = t.boosterTorqueMultiplier;
    r.boosterForceMultiplier = t.boosterForceMultiplier;
    r.boosterMaxSpeedMultiplier = t.boosterMaxSpeedMultiplier;
  }
}

UiText& Label(UiBuilder& ui, const std::string& name, GameObject& target, Vec3 offset,
              float fontSize, Color color) {
  UiText& text = ui.Text(name, nullptr, {0, 0}, {-1000, -1000}, {160, 30}, "", fontSize, color);
  text.gameObject().GetComponent<UiRect>()->layer = -1;  // under the HUD and every menu
  text.gameObject().AddComponentWith<WorldLabel>([&](WorldLabel& l) {
    l.target = &target;
    l.offset = offset;
  });
  return text;
}

// The finish stairs: blocks whose height is their multiplier, climbing away from the line.
GameObject& BuildStairs(World& w, const Tuning& t, GameObject*& limit) {
  GameObject& cubes = w.CreateObject("FinishCubes");
  for (int i = 0; i < t.stairCount; ++i) {
    float m = t.stairFirst + t.stairStep * static_cast<float>(i);
    GameObject& block = w.CreateObject("FinishCube" + std::to_string(i), &cubes.transform());
    block.SetTag("FinishCube");
    block.transform().SetLocalPosition(
        {0, m / 2, t.stairOffset + t.stairDepth * (static_cast<float>(i) + 0.5f)});
    block.transform().SetLocalScale({t.trackWidth, m, t.stairDepth});
    block.AddComponent<BoxCollider>();
    block.AddComponent<MeshFilter>().mesh = {"box"};
    float hue = static_cast<float>(i) / static_cast<float>(t.stairCount);
    block.AddComponent<MeshRenderer>().materials = {
        Material{"stair", {0.95f - 0.5f * hue, 0.35f + 0.4f * hue, 0.3f + 0.6f * hue, 1}, ""}};
  }
  GameObject& marker = w.CreateObject("MaxStairsLimit", &cubes.transform());
  marker.transform().SetLocalPosition(
      {0, 0, t.stairOffset + t.stairDepth * static_cast<float>(t.stairCount) + 2});
  limit = &marker;
  return cubes;
}

}  // namespace

void BuildSampleScene(World& w, const std::string& assetDir) {
  Tuning tuning = LoadTuning(assetDir);
  std::vector<Template> levels, alternatives;
  for (const auto& f : tuning.levels)
    levels.push_back(MakeLevelTemplate(LoadLevelData(assetDir + "/" + f)));
  for (const auto& f : tuning.alternativeLevels)
    alternatives.push_back(MakeLevelTemplate(LoadLevelData(assetDir + "/" + f)));

  UiBuilder ui(w);
  w.CreateObject("SkinManager").AddComponent<SkinManager>(assetDir);

  // ---- HUD
  GameObject& hud = ui.Element("Hud", nullptr, kCenter, {}, {540, 960});
  ui.Panel("CoinPanel", &hud.transform(), kTopRight, {-80, -40}, {140, 48}, UiStyle::kPanel);
  UiText& coinText = ui.Text("CoinCount", &hud.transform(), kTopRight, {-70, -40}, {120, 40}, "0",
                             30, UiStyle::kGold);
  UiText& levelText =
      ui.Text("LevelNumber", &hud.transform(), kTop, {0, -40}, {220, 44}, "LEVEL 1", 34);
  std::vector<Ref<GameObject>> keyImages;
  for (int i = 0; i < 3; ++i) {
    GameObject& key =
        ui.Panel("Key" + std::to_string(i), &hud.transform(), kTopLeft,
                 {36.0f + 40.0f * static_cast<float>(i), -40}, {30, 30}, UiStyle::kGold);
    keyImages.push_back(key);
  }
  GameObject& exitButton = ui.Button("ExitRace", &hud.transform(), kTopLeft, {50, -100}, {80, 44},
                                     "EXIT", UiStyle::kRed);
  exitButton.SetActive(false);  // shown once a race runs
  GameObject& coinRewardButton = ui.Button("CoinRewardButton", &hud.transform(), kTopRight,
                                           {-80, -100}, {140, 44}, "+300 VIDEO", UiStyle::kPurple);

  // Live standings and the progress bar.
  GameObject& ranks =
      ui.Panel("Ranks", &hud.transform(), kTopLeft, {90, -230}, {170, 150}, UiStyle::kPanel);
  std::vector<Ref<UiText>> rankTexts(4);
  for (int j = 0; j < 4; ++j)  // entry 3 is the leader, shown on top
    rankTexts[j] = &ui.Text("Rank" + std::to_string(j), &ranks.transform(), kCenter,
                            {0, -51.0f + 34.0f * static_cast<float>(j)}, {160, 30}, "---", 22);
  GameObject& bar =
      ui.Panel("ProgressBar", &hud.transform(), kTop, {0, -90}, {400, 10}, {1, 1, 1, 0.5f});
  std::vector<Ref<GameObject>> reachedPoints;
  const Color kMarker[] = {UiStyle::kGold, UiStyle::kRed, UiStyle::kGreen, UiStyle::kPurple};
  for (int i = 0; i < 4; ++i) {
    GameObject& m = ui.Panel("Marker" + std::to_string(i), &bar.transform(), kCenter, {-200, -50},
                             {18, 18}, kMarker[i]);
    m.GetComponent<UiRect>()->raycastTarget = false;
    // The bar's own row is at y = -50 from its markers' anchor: lift the markers onto it.
    m.GetComponent<UiRect>()->anchor = {0.5f, 0.5f + 50.0f / 10.0f};
    reachedPoints.push_back(m);
  }

  // Start gauge: the needle swings over a dial with its perfect band.
  GameObject& gauge = ui.Element("Pointer", nullptr, kBottom, {0, 170}, {300, 150});
  ui.Panel("Dial", &gauge.transform(), kCenter, {}, {300, 150}, UiStyle::kPanel)
      .GetComponent<UiRect>()
      ->raycastTarget = false;
  ui.Text("GaugeHint", &gauge.transform(), kTop, {0, -20}, {300, 30}, "TAP TO START", 26);
  // The perfect band, drawn as a fan of thin bars behind the needle.
  for (float a = SpeedPointer::kPerfectMin; a <= SpeedPointer::kPerfectMax + 0.01f; a += 2.5f) {
    GameObject& bar = ui.Panel("PerfectBand", &gauge.transform(), {0.5f, 0.1f}, {}, {10, 112},
                               {0.3f, 0.9f, 0.4f, 0.55f});
    bar.GetComponent<UiRect>()->raycastTarget = false;
    bar.GetComponent<UiRect>()->pivot = {0.5f, 0.0f};
    bar.GetComponent<UiImage>()->rounding = 0;
    bar.transform().SetLocalEulerAngles({0, 0, a});
  }
  GameObject& needle =
      ui.Panel("Needle", &gauge.transform(), {0.5f, 0.1f}, {}, {8, 120}, UiStyle::kOrange);
  needle.GetComponent<UiRect>()->raycastTarget = false;
  needle.GetComponent<UiRect>()->pivot = {0.5f, 0.0f};
  needle.AddComponentWith<SpeedPointer>([&](SpeedPointer& s) {
    s.speed = tuning.gaugeSpeed;
    s.maxAngle = tuning.gaugeMaxAngle;
  });
  UiText& perfect = ui.Text("PerfectText", nullptr, kCenter, {0, 160}, {400, 80}, "PERFECT START!",
                            48, UiStyle::kGold);
  perfect.gameObject().transform().SetLocalScale({0, 0, 1});
  perfect.gameObject().AddComponent<Animation>().clips.push_back(
      {"Pop", 1.2f, {1, 1, 1}, {1.3f, 1.3f, 1}, {}, 0, false, true, true});  // hidden at rest

  // Name field.
  UiInputField& nameField = ui.Field("PlayerNameField", nullptr, kTop, {0, -150}, {260, 50});

  // ---- End-of-race menu
  GameObject& endMenu =
      ui.Panel("EndLevelMenu", nullptr, kCenter, {0, 0}, {460, 620}, UiStyle::kPanel);
  Transform& em = endMenu.transform();
  GameObject& success =
      ui.Text("Success", &em, kTop, {0, -60}, {400, 70}, "YOU WIN!", 56, UiStyle::kGold)
          .gameObject();
  GameObject& failBanner =
      ui.Text("Fail", &em, kTop, {0, -60}, {400, 70}, "TRY AGAIN", 56, UiStyle::kRed).gameObject();
  std::vector<Ref<UiText>> finishRankings(4);
  for (int n = 0; n < 4; ++n)
    finishRankings[n] =
        &ui.Text("Finish" + std::to_string(n), &em, kTop,
                 {0, -150.0f - 46.0f * static_cast<float>(n)}, {380, 40}, "---", 28);
  GameObject& nextButton =
      ui.Button("NextLevelButton", &em, kBottom, {0, 150}, {300, 70}, "NEXT", UiStyle::kGreen);
  GameObject& chestButton = ui.Button("ChestMenuButton", &em, kBottom, {0, 150}, {300, 70},
                                      "OPEN CHESTS", UiStyle::kGold);
  GameObject& skipButton = ui.Button("SkipLevelButton", &em, kBottom, {0, 150}, {300, 70},
                                     "SKIP LEVEL (VIDEO)", UiStyle::kPurple);
  GameObject& againButton = ui.Button("RaceAgainButton", &em, kBottom, {0, 60}, {300, 64},
                                      "RACE AGAIN", UiStyle::kButton);

  // ---- Coin reward popup
  GameObject& popup =
      ui.Panel("CoinReward", nullptr, kCenter, {0, 40}, {420, 360}, UiStyle::kPanel);
  Transform& pt = popup.transform();
  ui.Text("RewardTitle", &pt, kTop, {0, -50}, {380, 50}, "FINISH BONUS", 36);
  UiText& multiplier =
      ui.Text("Multiplier", &pt, kCenter, {0, 30}, {300, 80}, "10X", 64, UiStyle::kGold);
  GameObject& popupNext =
      ui.Button("ContinueButton", &pt, kBottom, {0, 60}, {260, 64}, "CONTINUE", UiStyle::kGreen);
  GameObject& popupX2 =
      ui.Button("X2Button", &pt, kBottom, {0, 60}, {260, 64}, "x2 (VIDEO)", UiStyle::kPurple);
  GameObject& popupNoThanks =
      ui.Button("NoThanks", &pt, kBottom, {0, 10}, {200, 40}, "no thanks", UiStyle::kPanel);
  popup.SetActive(false);
  CoinReward& coinReward = popup.AddComponentWith<CoinReward>([&](CoinReward& c) {
    c.nextButton = popupNext;
    c._2xButton = popupX2;
    c._noThanks = popupNoThanks;
  });

  // ---- Race manager (the chest room and upgrades menu find it by tag when created)
  GameObject& gmObject = w.CreateObject("GameManager");
  gmObject.SetTag("GameManager");
  GameManager& gm = gmObject.AddComponentWith<GameManager>([&](GameManager& g) {
    g.levels = levels;
    g.alternativeLevels = alternatives;
    g.coinCountText = coinText;
    g.levelNumberText = levelText;
    g.keyImages = keyImages;
    g.exitRaceButton = exitButton;
    g.coinRewardButton = coinRewardButton;
    g.ranks = ranks;
    g.rankTexts = rankTexts;
    g.reachedPoints = reachedPoints;
    g.pointer = gauge;
    g.perfectText = perfect.gameObject();
    g.endLevelMenu = endMenu;
    g.success = success;
    g.fail = failBanner;
    g.finishRankings = finishRankings;
    g.nextLevelButton = nextButton;
    g.chestMenuButton = chestButton;
    g.skipNextLevelButton = skipButton;
    g.raceAgainButton = againButton;
    g.namePool = BotNamePool();
  });

  // ---- Chest room
  GameObject& chestRoom = ui.Panel("ChestMenu", nullptr, kCenter, {}, {500, 700}, UiStyle::kPanel);
  Transform& cr = chestRoom.transform();
  ui.Text("ChestTitle", &cr, kTop, {0, -50}, {400, 50}, "PICK A CHEST", 40, UiStyle::kGold);
  std::vector<Ref<GameObject>> chests;
  for (int i = 0; i < 9; ++i) {
    float x = -150.0f + 150.0f * static_cast<float>(i % 3);
    float y = 170.0f - 150.0f * static_cast<float>(i / 3);
    GameObject& chest = ui.Button("Chest" + std::to_string(i), &cr, kCenter, {x, y}, {120, 110}, "",
                                  UiStyle::kOrange);
    UiText& reward =
        ui.Text("Reward", &chest.transform(), kCenter, {0, 0}, {110, 40}, "", 30, UiStyle::kGold);
    auto& anim = chest.AddComponent<Animation>();
    anim.clips.push_back({"ChestClosed", 0.2f, {0.8f, 0.8f, 1}, {1, 1, 1}, {}, 0, false, false});
    anim.clips.push_back(
        {"RewardFromChest", 0.4f, {1.2f, 1.2f, 1}, {1, 1, 1}, {}, 0, false, false});
    ChestScript& script =
        chest.AddComponentWith<ChestScript>([&](ChestScript& c) { c.rewardText = &reward; });
    OnClick(chest, Bind(script, "GetRewardFromChest"));
    chests.push_back(chest);
  }
  GameObject& offer = ui.Button("CloseChestMenu", &cr, kBottom, {0, 140}, {320, 64},
                                "+3 KEYS (VIDEO)", UiStyle::kPurple);
  GameObject& leave =
      ui.Button("ChestNextButton", &cr, kBottom, {0, 60}, {300, 64}, "CONTINUE", UiStyle::kGreen);
  GameObject& noThanks =
      ui.Button("ChestNoThanks", &cr, kBottom, {0, 60}, {200, 44}, "no thanks", UiStyle::kPanel);
  chestRoom.SetActive(false);
  ChestsScript& room =
      chestRoom.AddComponentWith<ChestsScript>([&](ChestsScript& c) { c.chests = chests; });
  std::string why;
  if (!room.IsValid(&why)) throw std::logic_error("SampleScene: " + why);
  gm.chestMenu = chestRoom;
  gm.closeChestMenu = offer;
  gm.chestNextButton = leave;
  gm.chestNoThanks = noThanks;

  // ---- Stairs
  GameObject* limit = nullptr;
  gm.finishCubes = BuildStairs(w, tuning, limit);
  gm.MaxStairsLimitObject = limit;

  // ---- Racers: the player first, then the bots, each on its start mark.
  RacerParts p = BuildRacerBody(w, "Player", "Player", tuning.startMarks[0], tuning.body);
  UiText& playerRank = Label(ui, "PlayerRank", *p.root, {0, 3.2f, 0}, 30, UiStyle::kGold);
  p.root->AddComponentWith<PlayerScript>([&](PlayerScript& s) {
    ApplyTuning(s, tuning.player);
    s.legsMainObject = p.legs;
    s.legsMeshContainerObject = p.legsMesh;
    s.skinController = p.skin;
    s.playerNameField = &nameField;
    s.ratingIndexText = &playerRank;
    s.coinReward = popup;
    s.coinRewardCountText = &multiplier;
  });
  gm.player = p.root;
  gm.gamers.push_back(p.root);
  std::vector<Ref<GameObject>> racers{p.root};
  for (int i = 0; i < 3; ++i) {
    RacerParts b = BuildRacerBody(w, "Bot" + std::to_string(i + 1), "Bot", tuning.startMarks[i + 1],
                                  tuning.body);
    UiText& rank =
        Label(ui, "BotRank" + std::to_string(i + 1), *b.root, {0, 3.2f, 0}, 26, Color::White());
    UiText& name = Label(ui, "BotName" + std::to_string(i + 1), *b.root, {0, 2.4f, 0}, 20,
                         {0.9f, 0.95f, 1, 1});
    b.root->AddComponentWith<BotAI>([&](BotAI& bot) {
      ApplyTuning(bot, tuning.bots[i]);
      bot.legsMainObject = b.legs;
      bot.legsMeshContainerObject = b.legsMesh;
      bot.skinController = b.skin;
      bot.ratingIndexText = &rank;
      bot.nameText = &name;
    });
    gm.bots.push_back(b.root);
    gm.gamers.push_back(b.root);
    racers.push_back(b.root);
  }

  // ---- Upgrades menu
  GameObject& menu =
      ui.Panel("UpgradesMenu", nullptr, kBottom, {0, 330}, {480, 150}, UiStyle::kPanel);
  Transform& mt = menu.transform();
  ui.Text("SpeedTitle", &mt, {0.25f, 1}, {0, -22}, {220, 30}, "SPEED", 24);
  UiText& speedLevel = ui.Text("SpeedLevel", &mt, {0.25f, 1}, {0, -50}, {220, 30}, "1/14", 22);
  GameObject& speedBuy =
      ui.Button("SpeedUpgrade", &mt, {0.25f, 0}, {0, 40}, {200, 60}, "", UiStyle::kGreen);
  UiText& speedCost = *speedBuy.GetComponent<UiText>();
  GameObject& speedFree = ui.Button("FreeSpeedUpgrade", &mt, {0.25f, 0}, {0, 40}, {200, 60},
                                    "FREE (VIDEO)", UiStyle::kPurple);
  ui.Text("ScaleTitle", &mt, {0.75f, 1}, {0, -22}, {220, 30}, "GROWTH", 24);
  UiText& scaleLevel = ui.Text("ScaleLevel", &mt, {0.75f, 1}, {0, -50}, {220, 30}, "1/7", 22);
  GameObject& scaleBuy =
      ui.Button("ScalingSpeedUpgrade", &mt, {0.75f, 0}, {0, 40}, {200, 60}, "", UiStyle::kGreen);
  UiText& scaleCost = *scaleBuy.GetComponent<UiText>();
  GameObject& scaleFree = ui.Button("FreeScalingSpeedUpgrade", &mt, {0.75f, 0}, {0, 40}, {200, 60},
                                    "FREE (VIDEO)", UiStyle::kPurple);
  UiText& noMoney = ui.Text("NotEnoughMoney", &mt, kCenter, {0, 100}, {300, 40}, "NOT ENOUGH COINS",
                            28, UiStyle::kRed);
  noMoney.gameObject().transform().SetLocalScale({0, 0, 1});
  noMoney.gameObject().AddComponent<Animation>().clips.push_back(
      {"Shake", 0.9f, {1, 1, 1}, {1.1f, 1.1f, 1}, {}, 0, false, true, true});
  UpgradesMenu* upgrades = &menu.AddComponentWith<UpgradesMenu>([&](UpgradesMenu& m) {
    m.speedUpgradeButton = speedBuy;
    m.freeSpeedUpgradeButton = speedFree;
    m.speedLevelText = &speedLevel;
    m.speedUpgradeCostText = &speedCost;
    m.scalingSpeedUpgradeButton = scaleBuy;
    m.freeScalingSpeedUpgradeButton = scaleFree;
    m.scalingSpeedLevelText = &scaleLevel;
    m.scalingSpeedUpgradeCostText = &scaleCost;
    m.racers = racers;
    m.notEnoughMoney = noMoney.gameObject();
  });
  gm.upgradesMenu = upgrades;

  // ---- Which control calls which operation.
  PlayerScript& playerScript = *p.root->GetComponent<PlayerScript>();
  BuildVideoOffers(w, skipButton);
  OnClick(exitButton, Bind(gm, "Restart"));
  OnClick(coinRewardButton, Bind(gm, "CoinsReward"));
  OnClick(nextButton, Bind(gm, "BeforeGetReady"));
  OnClick(chestButton, Bind(gm, "ActivateChestMenu"));
  OnClick(skipButton, Bind(gm, "LevelPassReward"));
  OnClick(againButton, Bind(gm, "Restart"));
  OnClick(popupNext, Bind(playerScript, "ActivateSkin"));
  OnClick(popupNoThanks, Bind(playerScript, "ActivateEndLevelMenu"));
  OnClick(popupX2, Bind(coinReward, "Get2X"));
  OnClick(offer, Bind(gm, "GiveKeys"));
  OnClick(leave, Bind(gm, "CloseChestMenu"));
  OnClick(noThanks, Bind(gm, "CloseChestMenu"));
  OnClick(speedBuy, Bind(*upgrades, "SpeedUpgrade"));
  OnClick(speedFree, Bind(*upgrades, "ShowSpeedRewarded"));
  OnClick(scaleBuy, Bind(*upgrades, "ScalingSpeedUpgrade"));
  OnClick(scaleFree, Bind(*upgrades, "ShowScalingRewarded"));

  // ---- Camera: a rig follows the player's height and progress; the camera glides after it.
  GameObject& rig = w.CreateObject("CameraRig");
  rig.transform().SetPosition(
      {tuning.startMarks[0].x, tuning.startMarks[0].y, tuning.startMarks[0].z});
  rig.AddComponentWith<TargetScript>([&](TargetScript& t) { t.plyr = p.root; });
  GameObject& camTarget = w.CreateObject("CameraTarget", &rig.transform());
  camTarget.transform().SetLocalPosition(tuning.cameraOffset);
  GameObject& camera = w.CreateObject("Main Camera");
  camera.transform().SetPosition(camTarget.transform().position());
  camera.transform().LookAt(p.root->transform().position());
  camera.AddComponent<Camera>();
  GameObject& looker = w.CreateObject("Looker", &camera.transform());
  camera.AddComponentWith<CameraScript>([&](CameraScript& c) {
    c.target = camTarget;
    c.target1 = camTarget;
    c.looker = looker;
    c.followSpeed = tuning.cameraFollowSpeed;
    c.lookSpeed = tuning.cameraLookSpeed;
  });
  gm.mainCamera = camera;
}

}  // namespace stilts
