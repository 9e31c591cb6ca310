// The pause menu in the real scene: what opens it, what stands still while it is open, its
// settings toggles and its way out.
#include "content/pause_menu.h"
#include "platform/audio.h"
#include "platform/haptics.h"

#include "tests/support/race_fixture.h"

namespace stilts {
namespace {

// Plays the menu as a player would, with app events raised on the world's input and touches at the
// centre of named objects. Tests that need a running race boot the scene and then call StartRace,
// because outside a race Back and the loss of focus go unhandled. Results are read from the
// world's paused flag, the menu's open state, the labels and the saved preferences.
class Pause : public RaceFixture {
 protected:
  PauseMenu& menu() { return *w.FindComponent<PauseMenu>(); }
  GameObject& Find(const char* name) { return *w.FindByName(name); }
  void Click(const char* name) { Touch(CenterOf(Find(name))); }
  // A failed ASSERT leaves only this helper, so the calling test would carry on without a running
  // race.
  void StartRace() {
    TapWorld();
    w.Advance(1.0);
    ASSERT_TRUE(gm().onPlay);
  }
};

TEST_F(Pause, BackKeyOutsideARaceIsLeftToTheWindowAndPausesNothing) {
  Boot();
  EXPECT_FALSE(w.input().RaiseAppEvent(TouchInput::AppEvent::Back)) << "the window quits";
  EXPECT_FALSE(w.input().RaiseAppEvent(TouchInput::AppEvent::FocusLost));
  EXPECT_FALSE(w.paused());
  EXPECT_FALSE(Find("PauseButton").activeSelf()) << "no pause button before the start";
}

// The parameter names the way in; any value but "back" or "focus" falls through to the pause
// button.
class PauseWays : public Pause, public ::testing::WithParamInterface<std::string> {};

TEST_P(PauseWays, EachWayInStopsTheRaceUntilResumed) {
  Boot();
  StartRace();
  if (GetParam() == "back")
    EXPECT_TRUE(w.input().RaiseAppEvent(TouchInput::AppEvent::Back));
  else if (GetParam() == "focus")
    EXPECT_TRUE(w.input().RaiseAppEvent(TouchInput::AppEvent::FocusLost));
  else
    Click("PauseButton");
  ASSERT_TRUE(w.paused());
  EXPECT_TRUE(menu().isOpen());
  // Taken once the pause holds, so both can be compared exactly: no frame may add even a fraction.
  Vec3 at = player().transform().position();
  double time = w.time().time;
  for (int i = 0; i < 120; ++i) w.Frame(kFrame);
  EXPECT_EQ(player().transform().position().z, at.z);
  EXPECT_EQ(w.time().time, time);
  Click("ResumeButton");
  EXPECT_FALSE(w.paused());
  EXPECT_FALSE(menu().isOpen());
  w.Advance(0.5);
  EXPECT_GT(player().transform().position().z, at.z + 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Ways, PauseWays, ::testing::Values("back", "focus", "button"));

TEST_F(Pause, SettingsTogglesSaveTheirKeysAndQuitLeavesTheRace) {
  Boot();
  StartRace();
  w.input().RaiseAppEvent(TouchInput::AppEvent::Back);
  Click("SettingsButton");
  ASSERT_TRUE(Find("SettingsPanel").activeInHierarchy());
  EXPECT_EQ(Find("Toggle0").GetComponent<UiText>()->text, "SOUND: ON");
  EXPECT_EQ(Find("Toggle3").GetComponent<UiText>()->text, "REDUCE MOTION: OFF");
  // Indexed together with kToggleKeys and kToggleDefaults, so it needs one name for each of the
  // kToggles entries, in their order.
  const char* toggles[] = {"Toggle0", "Toggle1", "Toggle2", "Toggle3"};
  for (int i = 0; i < PauseMenu::kToggles; ++i) {
    Click(toggles[i]);
    // Defaults are 0 or 1, so one click turns a default of 1 into 0. The fallback of -1 below
    // matches neither, so a key that was not saved fails.
    int flipped = 1 - PauseMenu::kToggleDefaults[i];
    EXPECT_EQ(Prefs(w).GetInt(PauseMenu::kToggleKeys[i], -1), flipped) << PauseMenu::kToggleKeys[i];
  }
  EXPECT_EQ(Find("Toggle1").GetComponent<UiText>()->text, "MUSIC: OFF");
  EXPECT_EQ(Find("Toggle3").GetComponent<UiText>()->text, "REDUCE MOTION: ON");
  EXPECT_EQ(Prefs(w).GetInt(keys::ReduceMotion, 0), 1);
  EXPECT_FALSE(w.Service<Audio>()->soundOn()) << "the switch takes effect at once";
  EXPECT_FALSE(w.Service<Audio>()->musicOn());
  EXPECT_FALSE(w.Service<Haptics>()->on());
  Click("Toggle2");
  EXPECT_EQ(Prefs(w).GetInt(keys::Vibration, 0), 1);
  EXPECT_TRUE(w.Service<Haptics>()->on());
  // Back closes the settings first, then the menu stays open for Quit.
  w.input().RaiseAppEvent(TouchInput::AppEvent::Back);
  EXPECT_FALSE(Find("SettingsPanel").activeInHierarchy());
  EXPECT_TRUE(w.paused());
  // Read before quitting, so that exactly one further preparation shows up as before + 1.
  int before = gm().preparations;
  Click("QuitButton");
  EXPECT_FALSE(w.paused());
  w.Advance(0.3);
  EXPECT_EQ(gm().preparations, before + 1) << "a new race is prepared";
  EXPECT_FALSE(gm().onPlay);
}

}  // namespace
}  // namespace stilts
