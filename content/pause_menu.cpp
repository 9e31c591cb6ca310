/*
 * Pauses and resumes the race and edits four saved settings. App events and the named button calls
 * end in the same methods, which switch the menu object and the world's pause together; the menu
 * object being active is what counts as open. A toggle writes its setting to the store, passes the
 * settings to the audio and haptics services, then redraws the labels from the store.
 */
#include "content/pause_menu.h"

#include <string>

#include "core/saved_progress.h"
#include "platform/audio.h"
#include "platform/haptics.h"
#include "platform/input.h"
#include "race/game_manager.h"
#include "race/player_script.h"

namespace stilts {

// The toggle number indexes kToggleKeys, kToggleDefaults, kToggleNames and toggleTexts alike, and
// the Toggle calls pass it as a literal, so reordering one means reordering them all.
const std::string_view PauseMenu::kToggleKeys[kToggles] = {keys::Sound, keys::Music,
                                                           keys::Vibration, keys::ReduceMotion};
const int PauseMenu::kToggleDefaults[kToggles] = {1, 1, 1, 0};

namespace {
constexpr const char* kToggleNames[PauseMenu::kToggles] = {"SOUND", "MUSIC", "VIBRATION",
                                                           "REDUCE MOTION"};
}  // namespace

PauseMenu::PauseMenu() {
  Expose("Pause", &PauseMenu::Pause);
  Expose("Resume", &PauseMenu::Resume);
  Expose("OpenSettings", &PauseMenu::OpenSettings);
  Expose("CloseSettings", &PauseMenu::CloseSettings);
  Expose("QuitRace", &PauseMenu::QuitRace);
  Expose("ToggleSound", &PauseMenu::ToggleSound);
  Expose("ToggleMusic", &PauseMenu::ToggleMusic);
  Expose("ToggleVibration", &PauseMenu::ToggleVibration);
  Expose("ToggleReduceMotion", &PauseMenu::ToggleReduceMotion);
}

void PauseMenu::onCreated() {
  Ref<PauseMenu> self(this);
  // The listener holds a Ref, so an event that comes after the menu is gone returns false instead
  // of reaching a dead object.
  world().input().AddAppEventListener(
      [self](TouchInput::AppEvent e) { return self && self->OnAppEvent(static_cast<int>(e)); });
  if (menu) menu->SetActive(false);
  if (settingsPanel) settingsPanel->SetActive(false);
  ShowToggles();
}

// Returns true when the event was used. Back goes one step at a time: settings to menu, menu to
// race.
bool PauseMenu::OnAppEvent(int event) {
  bool back = event == static_cast<int>(TouchInput::AppEvent::Back);
  if (isOpen()) {
    if (!back) return true;  // already paused
    if (settingsPanel && settingsPanel->activeSelf())
      CloseSettings();
    else
      Resume();
    return true;
  }
  if (!CanPause()) return false;  // nothing to pause: the back key leaves the game
  Pause();
  return true;
}

void PauseMenu::onTick() {
  if (pauseButton) {
    bool show = CanPause();
    if (pauseButton->activeSelf() != show) pauseButton->SetActive(show);
  }
}

bool PauseMenu::CanPause() const {
  return gm && gm->onPlay && player && !player->finished && !world().paused();
}

void PauseMenu::Pause() {
  // CanPause is false when something else has paused the world, so the menu does not open over a
  // pause that Resume would then lift.
  if (isOpen() || !CanPause()) return;
  world().SetPaused(true);
  if (settingsPanel) settingsPanel->SetActive(false);
  if (menu) menu->SetActive(true);
}

void PauseMenu::Resume() {
  if (!isOpen()) return;
  if (menu) menu->SetActive(false);
  if (settingsPanel) settingsPanel->SetActive(false);
  world().SetPaused(false);
}

void PauseMenu::OpenSettings() {
  ShowToggles();
  if (settingsPanel) settingsPanel->SetActive(true);
}

void PauseMenu::CloseSettings() {
  if (settingsPanel) settingsPanel->SetActive(false);
}

void PauseMenu::QuitRace() {
  // Resume comes first so that Restart is called with the menu's pause already lifted.
  Resume();
  if (gm) gm->Restart();
}

void PauseMenu::ToggleSound() {
  Toggle(0);
}
void PauseMenu::ToggleMusic() {
  Toggle(1);
}
void PauseMenu::ToggleVibration() {
  Toggle(2);
}
void PauseMenu::ToggleReduceMotion() {
  Toggle(3);  // the view's effects read it at their next moment
}

void PauseMenu::Toggle(int i) {
  SettingsStore& prefs = Prefs(world());
  // An unset key counts as its default: the first press on vibration reads 1 and stores 0, on
  // reduce motion it reads 0 and stores 1.
  prefs.SetInt(kToggleKeys[i], prefs.GetInt(kToggleKeys[i], kToggleDefaults[i]) ? 0 : 1);
  // The switches take effect at once, not at the next launch.
  if (Audio* audio = world().Service<Audio>()) {
    audio->SetSoundOn(prefs.GetInt(keys::Sound, 1) != 0);
    audio->SetMusicOn(prefs.GetInt(keys::Music, 1) != 0);
  }
  if (Haptics* haptics = world().Service<Haptics>())
    haptics->SetOn(prefs.GetInt(keys::Vibration, 1) != 0);
  ShowToggles();
}

void PauseMenu::ShowToggles() {
  const SettingsStore& prefs = Prefs(world());
  for (int i = 0; i < kToggles; ++i) {
    UiText* t = toggleTexts[i].get();
    // A label left unset is skipped; its setting still toggles.
    if (!t) continue;
    bool on = prefs.GetInt(kToggleKeys[i], kToggleDefaults[i]) != 0;
    t->SetText(std::string(kToggleNames[i]) + (on ? ": ON" : ": OFF"));
    if (auto* image = t->gameObject().GetComponent<UiImage>())
      image->color = on ? Color{0.2f, 0.75f, 0.35f, 1} : Color{0.42f, 0.45f, 0.5f, 1};
  }
}

}  // namespace stilts
