#include "content/scene/scene_parts.h"
#include "platform/render.h"
#include "progression/upgrades_menu.h"
#include "race/game_manager.h"

namespace stilts {

using namespace layout;

void BuildUpgrades(SceneParts& s) {
  UiBuilder& ui = s.ui;
  UpgradesParts& u = s.upgrades;
  // Right over the start gauge, inside the safe area: one row of titles and levels above the
  // buttons keeps it low enough to leave the racers in view.
  GameObject& menu = ui.Panel("UpgradesMenu", &s.hud.root->transform(), kBottom, {0, 307},
                              {480, 110}, UiStyle::kPanel);
  u.root = &menu;
  Transform& mt = menu.transform();
  ui.Text("SpeedTitle", &mt, {0.25f, 1}, {-45, -20}, {110, 30}, "SPEED", 24);
  UiText& speedLevel = ui.Text("SpeedLevel", &mt, {0.25f, 1}, {55, -20}, {90, 30}, "1/14", 22);
  // Each free button shares its buy button's place, built first so that the buy button lies on
  // top: a coin change shows the buy button again before the ad service hides the free one.
  u.speedFree = &ui.Button("FreeSpeedUpgrade", &mt, {0.25f, 0}, {0, 38}, {200, 70}, "FREE (VIDEO)",
                           UiStyle::kPurple);
  u.speedBuy = &ui.Button("SpeedUpgrade", &mt, {0.25f, 0}, {0, 38}, {200, 70}, "", UiStyle::kGreen);
  ui.Text("ScaleTitle", &mt, {0.75f, 1}, {-45, -20}, {110, 30}, "GROWTH", 24);
  UiText& scaleLevel = ui.Text("ScaleLevel", &mt, {0.75f, 1}, {55, -20}, {90, 30}, "1/7", 22);
  u.scaleFree = &ui.Button("FreeScalingSpeedUpgrade", &mt, {0.75f, 0}, {0, 38}, {200, 70},
                           "FREE (VIDEO)", UiStyle::kPurple);
  u.scaleBuy =
      &ui.Button("ScalingSpeedUpgrade", &mt, {0.75f, 0}, {0, 38}, {200, 70}, "", UiStyle::kGreen);
  // A coin beside each price.
  for (GameObject* buy : {u.speedBuy, u.scaleBuy}) {
    GameObject& coin = ui.Element("PriceCoin", &buy->transform(), kCenter, {-50, 2}, {26, 26});
    auto& image = coin.AddComponent<UiImage>();
    image.sprite = "icon:coin";
    image.color = UiStyle::kGold;
  }
  UiText& noMoney = ui.Text("NotEnoughMoney", &mt, kCenter, {0, 100}, {300, 40}, "NOT ENOUGH COINS",
                            28, UiStyle::kRed);
  noMoney.gameObject().transform().SetLocalScale({0, 0, 1});
  noMoney.gameObject().AddComponent<Animation>().clips.push_back(
      {"Shake", 0.9f, {1, 1, 1}, {1.1f, 1.1f, 1}, {}, 0, false, true, true});
  u.menu = &menu.AddComponentWith<UpgradesMenu>([&](UpgradesMenu& m) {
    m.speedUpgradeButton = u.speedBuy;
    m.freeSpeedUpgradeButton = u.speedFree;
    m.speedLevelText = &speedLevel;
    m.speedUpgradeCostText = u.speedBuy->GetComponent<UiText>();
    m.scalingSpeedUpgradeButton = u.scaleBuy;
    m.freeScalingSpeedUpgradeButton = u.scaleFree;
    m.scalingSpeedLevelText = &scaleLevel;
    m.scalingSpeedUpgradeCostText = u.scaleBuy->GetComponent<UiText>();
    m.racers = s.racers;
    m.notEnoughMoney = noMoney.gameObject();
  });
  s.gm->upgradesMenu = u.menu;
}

}  // namespace stilts
