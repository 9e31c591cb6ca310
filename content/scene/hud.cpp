#include "content/scene/scene_parts.h"

namespace stilts {

using namespace layout;

namespace {

// Live standings and the progress bar with one marker per racer.
void BuildStandings(SceneParts& s) {
  UiBuilder& ui = s.ui;
  Transform& hud = s.hud.root->transform();
  GameObject& ranks = ui.Panel("Ranks", &hud, kTopLeft, {90, -230}, {170, 150}, UiStyle::kPanel);
  s.hud.ranks = &ranks;
  s.hud.rankTexts.resize(4);
  for (int j = 0; j < 4; ++j)  // entry 3 is the leader, shown on top
    s.hud.rankTexts[j] =
        &ui.Text("Rank" + std::to_string(j), &ranks.transform(), kCenter,
                 {0, -51.0f + 34.0f * static_cast<float>(j)}, {160, 30}, "---", 22);
  GameObject& bar = ui.Panel("ProgressBar", &hud, kTop, {0, -90}, {400, 10}, {1, 1, 1, 0.5f});
  const Color kMarker[] = {UiStyle::kGold, UiStyle::kRed, UiStyle::kGreen, UiStyle::kPurple};
  for (int i = 0; i < 4; ++i) {
    GameObject& m = ui.Panel("Marker" + std::to_string(i), &bar.transform(), kCenter, {-200, -50},
                             {18, 18}, kMarker[i]);
    m.GetComponent<UiRect>()->raycastTarget = false;
    // The bar's own row is at y = -50 from its markers' anchor: lift the markers onto it.
    m.GetComponent<UiRect>()->anchor = {0.5f, 0.5f + 50.0f / 10.0f};
    s.hud.reachedPoints.push_back(m);
  }
}

}  // namespace

void BuildHud(SceneParts& s) {
  UiBuilder& ui = s.ui;
  GameObject& hud = ui.Element("Hud", nullptr, kCenter, {}, {540, 960});
  s.hud.root = &hud;
  Transform& ht = hud.transform();
  ui.Panel("CoinPanel", &ht, kTopRight, {-80, -40}, {140, 48}, UiStyle::kPanel);
  s.hud.coinText =
      &ui.Text("CoinCount", &ht, kTopRight, {-70, -40}, {120, 40}, "0", 30, UiStyle::kGold);
  s.hud.levelText = &ui.Text("LevelNumber", &ht, kTop, {0, -40}, {220, 44}, "LEVEL 1", 34);
  for (int i = 0; i < 3; ++i) {
    GameObject& key =
        ui.Panel("Key" + std::to_string(i), &ht, kTopLeft,
                 {36.0f + 40.0f * static_cast<float>(i), -40}, {30, 30}, UiStyle::kGold);
    s.hud.keyImages.push_back(key);
  }
  s.hud.exitButton =
      &ui.Button("ExitRace", &ht, kTopLeft, {50, -100}, {80, 44}, "EXIT", UiStyle::kRed);
  s.hud.exitButton->SetActive(false);  // shown once a race runs
  s.hud.coinRewardButton = &ui.Button("CoinRewardButton", &ht, kTopRight, {-80, -100}, {140, 44},
                                      "+300 VIDEO", UiStyle::kPurple);
  BuildStandings(s);
}

void BuildNameField(SceneParts& s) {
  s.hud.nameField = &s.ui.Field("PlayerNameField", nullptr, kTop, {0, -150}, {260, 50});
}

}  // namespace stilts
