// The pause menu: Escape (the back key), the window losing the focus or the pause button open it
// while a race runs; Resume, Settings and Quit. While it is open the race world stands still
// (World::SetPaused): physics, ticks, delayed calls and routines wait, and the menu's buttons
// still answer because clicks are handled with the input. Headless runs never raise the events.
#pragma once

#include <string_view>

#include "platform/engine.h"
#include "platform/ui.h"

namespace stilts {

class GameManager;
class PlayerScript;

class PauseMenu : public Behaviour {
 public:
  PauseMenu();

  Ref<GameManager> gm;
  Ref<PlayerScript> player;
  Ref<GameObject> menu;
  Ref<GameObject> settingsPanel;
  Ref<GameObject> pauseButton;
  static constexpr int kToggles = 4;
  /// The settings toggles' labels, in the order Sound, Music, Vibration, Reduce motion.
  Ref<UiText> toggleTexts[kToggles];

  void onCreated() override;
  void onTick() override;

  /// True while a race runs and nothing else holds the world still.
  bool CanPause() const;
  bool isOpen() const { return menu && menu->activeSelf(); }

  void Pause();
  void Resume();
  void OpenSettings();
  void CloseSettings();
  /// Leaves the race the way the exit button does.
  void QuitRace();
  void ToggleSound();
  void ToggleMusic();
  void ToggleVibration();
  void ToggleReduceMotion();

  /// The saved keys the toggles write, in the order of toggleTexts, and their values when unset.
  static const std::string_view kToggleKeys[kToggles];
  static const int kToggleDefaults[kToggles];

 private:
  bool OnAppEvent(int event);
  void Toggle(int i);
  void ShowToggles();
};

/// Opens the pause menu for a picture, once the race has run a little way (the game must be
/// racing, e.g. with the autopilot). False until then.
bool OpenPauseMenu(World& w);

}  // namespace stilts
