#include "content/presentation.h"
#include "content/scene/scene_parts.h"
#include "core/saved_progress.h"

namespace stilts {

using namespace layout;

namespace {

// Rows from the top of the safe area: coins, level and keys; the progress bar; the race
// buttons; then the standings.
constexpr float kRow1 = -40, kRow2 = -92, kRow3 = -140;

GameObject& Icon(UiBuilder& ui, const std::string& name, Transform* parent, Vec2 anchor, Vec2 pos,
                 Vec2 size, const char* icon, Color color) {
  GameObject& o = ui.Element(name, parent, anchor, pos, size);
  auto& image = o.AddComponent<UiImage>();
  image.sprite = icon;
  image.color = color;
  return o;
}

// Live standings and the progress bar with one marker per racer.
void BuildStandings(SceneParts& s) {
  UiBuilder& ui = s.ui;
  Transform& hud = s.hud.root->transform();
  GameObject& ranks = ui.Panel("Ranks", &hud, kTopLeft, {92, -250}, {170, 150}, UiStyle::kPanel);
  s.hud.ranks = &ranks;
  s.hud.rankTexts.resize(4);
  for (int j = 0; j < 4; ++j)  // entry 3 is the leader, shown on top
    s.hud.rankTexts[j] =
        &ui.Text("Rank" + std::to_string(j), &ranks.transform(), kCenter,
                 {0, -51.0f + 34.0f * static_cast<float>(j)}, {160, 30}, "---", 22);
  // The markers' x runs from -200 to 200 (the race manager places them): the bar is 400 wide.
  GameObject& bar =
      ui.Panel("ProgressBar", &hud, kTop, {0, kRow2}, {400, 10}, {0.92f, 0.95f, 1, 0.9f});
  bar.GetComponent<UiRect>()->raycastTarget = false;
  // A chequered flag at the finish end.
  for (int k = 0; k < 4; ++k)
    ui.Panel("FinishFlag", &bar.transform(), {1, 0.5f},
             {4.0f + 6.0f * (k % 2), 6.0f - 12.0f * (k / 2)}, {6, 6},
             k % 2 == k / 2 ? Color::Black() : Color::White())
        .GetComponent<UiRect>()
        ->raycastTarget = false;
  const Color kMarker[] = {UiStyle::kGold, UiStyle::kRed, UiStyle::kGreen, UiStyle::kPurple};
  // Bots first, so the player's marker is drawn on top of theirs.
  for (int i = 0; i < 4; ++i) s.hud.reachedPoints.emplace_back();
  for (int i : {1, 2, 3, 0}) {
    float d = i == 0 ? 22 : 16;
    GameObject& m = ui.Panel("Marker" + std::to_string(i), &bar.transform(), kCenter, {-200, -50},
                             {d, d}, kMarker[i]);
    m.GetComponent<UiRect>()->raycastTarget = false;
    m.GetComponent<UiImage>()->rounding = d / 2;
    // The bar's own row is at y = -50 from its markers' anchor: lift the markers onto it.
    m.GetComponent<UiRect>()->anchor = {0.5f, 0.5f + 50.0f / 10.0f};
    s.hud.reachedPoints[i] = m;
  }
}

}  // namespace

void BuildHud(SceneParts& s) {
  UiBuilder& ui = s.ui;
  GameObject& hud = ui.Element("Hud", nullptr, kCenter, {}, {540, 960});
  hud.AddComponent<ScreenFit>();
  s.hud.root = &hud;
  Transform& ht = hud.transform();

  GameObject& coins =
      ui.Panel("CoinPanel", &ht, kTopRight, {-80, kRow1}, {140, 48}, UiStyle::kPanel);
  Icon(ui, "CoinIcon", &coins.transform(), {0, 0.5f}, {24, 0}, {30, 30}, "icon:coin",
       UiStyle::kGold);
  // The race manager writes the balance into a text nobody sees; the counter the player sees
  // counts up to it.
  s.hud.coinText = &ui.Text("CoinCount", &coins.transform(), kCenter, {14, 0}, {96, 40}, "0", 30,
                            UiStyle::kGold);
  s.hud.coinText->gameObject().SetActive(false);
  s.hud.coinShown = &ui.Text("CoinCountShown", &coins.transform(), kCenter, {14, 0}, {96, 40}, "0",
                             30, UiStyle::kGold);
  s.hud.levelText = &ui.Text("LevelNumber", &ht, kTop, {0, kRow1}, {200, 44}, "LEVEL 1", 34);

  s.hud.pauseButton =
      &ui.Button("PauseButton", &ht, kTopLeft, {44, kRow1 - 4}, {72, 72}, "", UiStyle::kPanel);
  Icon(ui, "PauseIcon", &s.hud.pauseButton->transform(), kCenter, {}, {30, 30}, "icon:pause",
       Color::White());
  for (int i = 0; i < 3; ++i) {
    Vec2 at{90.0f + 32.0f * static_cast<float>(i), kRow1};
    Icon(ui, "KeySlot" + std::to_string(i), &ht, kTopLeft, at, {32, 22}, "icon:key-empty",
         {1, 1, 1, 0.45f});
    s.hud.keyImages.push_back(Icon(ui, "Key" + std::to_string(i), &ht, kTopLeft, at, {32, 22},
                                   "icon:key", UiStyle::kGold));
  }
  s.hud.exitButton =
      &ui.Button("ExitRace", &ht, kTopLeft, {64, kRow3 + 2}, {110, 70}, "EXIT", UiStyle::kRed);
  s.hud.exitButton->SetActive(false);  // shown once a race runs
  s.hud.coinRewardButton = &ui.Button("CoinRewardButton", &ht, kTopRight, {-100, kRow3}, {180, 72},
                                      "+300 VIDEO", UiStyle::kPurple);
  // High on the screen, clear of the finish bonus that opens under it.
  s.hud.placeBanner =
      &ui.Text("PlaceBanner", &ht, kTop, {0, -165}, {420, 100}, "1ST!", 88, UiStyle::kGold);
  s.hud.placeBanner->gameObject().SetActive(false);
  BuildStandings(s);
}

void BuildNameField(SceneParts& s) {
  s.hud.nameField =
      &s.ui.Field("PlayerNameField", &s.hud.root->transform(), kTop, {0, -200}, {260, 50});
  s.hud.nameField->characterLimit = defaults::PlayerNameLimit;
}

}  // namespace stilts
