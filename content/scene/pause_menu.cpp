/*
 * Builds the pause screen, a dim holding a pause box and a settings panel, and binds its buttons
 * to one PauseMenu on a separate object. That object is outside the dim, so the menu can hide the
 * dim without switching itself off. The HUD's pause button and the race manager must exist first.
 * OpenPauseMenu drives the same menu from code once a race is a little under way.
 */
#include "content/pause_menu.h"

#include "content/presentation.h"
#include "content/scene/scene_parts.h"
#include "content/scene/skin_screens.h"
#include "race/game_manager.h"
#include "race/player_script.h"

namespace stilts {

using namespace layout;

void BuildPauseMenu(SceneParts& s) {
  UiBuilder& ui = s.ui;
  PauseParts& p = s.pause;
  // A dim over the whole screen keeps the world visible but out of reach.
  p.root = &ui.Panel("PauseMenu", nullptr, kCenter, {}, {540, 960}, {0.02f, 0.03f, 0.06f, 0.6f});
  p.root->AddComponent<ScreenFit>().safeArea = false;
  Transform& rt = p.root->transform();
  GameObject& box = ui.Panel("PauseBox", &rt, kCenter, {0, 20}, {400, 430}, UiStyle::kPanel);
  Transform& bt = box.transform();
  ui.Text("PauseTitle", &bt, kTop, {0, -56}, {360, 60}, "PAUSED", 52);
  p.resume = &ui.Button("ResumeButton", &bt, kTop, {0, -150}, {300, 70}, "RESUME", UiStyle::kGreen);
  p.settings =
      &ui.Button("SettingsButton", &bt, kTop, {0, -240}, {300, 64}, "SETTINGS", UiStyle::kButton);
  p.quit = &ui.Button("QuitButton", &bt, kTop, {0, -325}, {300, 64}, "QUIT RACE", UiStyle::kRed);

  // The settings panel shares the box's centre and width but is 510 high against 430, so it covers
  // the box completely when drawn over it.
  p.settingsRoot = &ui.Panel("SettingsPanel", &rt, kCenter, {0, 20}, {400, 510}, UiStyle::kPanel);
  Transform& st = p.settingsRoot->transform();
  ui.Text("SettingsTitle", &st, kTop, {0, -56}, {360, 60}, "SETTINGS", 48);
  GameObject* toggles[PauseMenu::kToggles];
  // Rows are 80 apart from -140 down, so the fourth toggle sits at -140 - 240 = -380. The captions
  // start empty because PauseMenu is given the texts below.
  for (int i = 0; i < PauseMenu::kToggles; ++i)
    toggles[i] =
        &ui.Button("Toggle" + std::to_string(i), &st, kTop,
                   {0, -140.0f - 80.0f * static_cast<float>(i)}, {350, 64}, "", UiStyle::kGreen);
  GameObject& back =
      ui.Button("SettingsBack", &st, kBottom, {0, 50}, {220, 64}, "BACK", UiStyle::kButton);
  RaiseLayer(*p.root, 40);

  PauseMenu& menu =
      s.w.CreateObject("PauseController").AddComponentWith<PauseMenu>([&](PauseMenu& m) {
        m.gm = s.gm;
        m.player = s.player;
        m.menu = p.root;
        m.settingsPanel = p.settingsRoot;
        m.pauseButton = s.hud.pauseButton;
        for (int i = 0; i < PauseMenu::kToggles; ++i)
          m.toggleTexts[i] = toggles[i]->GetComponent<UiText>();
      });
  OnClick(*s.hud.pauseButton, Bind(menu, "Pause"));
  OnClick(*p.resume, Bind(menu, "Resume"));
  OnClick(*p.settings, Bind(menu, "OpenSettings"));
  OnClick(*p.quit, Bind(menu, "QuitRace"));
  // The index ties each button to its setting here and to the same slot in toggleTexts. Reordering
  // one side alone would put a caption on the wrong switch.
  OnClick(*toggles[0], Bind(menu, "ToggleSound"));
  OnClick(*toggles[1], Bind(menu, "ToggleMusic"));
  OnClick(*toggles[2], Bind(menu, "ToggleVibration"));
  OnClick(*toggles[3], Bind(menu, "ToggleReduceMotion"));
  OnClick(back, Bind(menu, "CloseSettings"));
}

// Returns false without side effects until pausing is possible and the player is at least 12 units
// past its starting z; a start at z = 5 waits for z = 17. True means the menu was opened by this
// call.
bool OpenPauseMenu(World& w) {
  auto* menu = w.FindComponent<PauseMenu>();
  GameManager* gm = GameManager::Instance(w);
  if (!menu || !gm || !menu->CanPause() || !menu->player) return false;
  // A little way into the race, so the picture shows the racers on their way.
  if (menu->player->transform().position().z < menu->player->firstTransform.z + 12) return false;
  menu->Pause();
  return true;
}

}  // namespace stilts
