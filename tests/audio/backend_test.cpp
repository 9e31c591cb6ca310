// The audio backends: headless games are silent with the saved switches, a real race plays its
// effects at the right moments, and the mixer really outputs sound that the switches mute.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/composition.h"
#include "audio/sdl_audio.h"
#include "content/game.h"
#include "content/wall_coach.h"
#include "core/saved_progress.h"
#include "headless/autopilot.h"
#include "headless/race_driver.h"
#include "platform/audio.h"
#include "platform/haptics.h"
#include "platform/settings_store.h"

namespace stilts {
namespace {

// Checks sound at three depths: the switches a headless game loads from disk, the calls a race
// makes, and the samples the SDL mixer puts out. For the race, recording services replace the ones
// SetUpGame installed, so they go in after it and before the first frame. The mixer tests run in
// real time and judge by peak level, so their sleeps are part of the measurement. The SDL driver
// is picked through an environment variable, which has to be set before a device is opened and is
// removed afterwards.
constexpr float kFrame = 1.0f / 60.0f;

TEST(NullAudio, HeadlessGameIsSilentWithTheSavedSwitches) {
  struct Case {
    int sound, music;  // -1: never saved
    bool soundOn, musicOn;
  };
  const auto dir = std::filesystem::temp_directory_path() / "stilts_audio_switches";
  for (const Case& c : {Case{-1, -1, true, true}, Case{0, 1, false, true}, Case{1, 0, true, false},
                        Case{0, 0, false, false}}) {
    // The directory is wiped for each case; otherwise the values saved by one case would still be
    // there for the next.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
      // This scope closes the store before the game opens the same directory. The store is
      // declared after the world whose log it was given, so it is destroyed first.
      World seed;
      auto store = OpenSettingsStore(dir.string(), &seed.log());
      if (c.sound >= 0) store->SetInt(keys::Sound, c.sound);
      if (c.music >= 0) store->SetInt(keys::Music, c.music);
    }
    World w;
    GameConfig config;
    config.dataDir = dir.string();
    SetUpGame(w, config);
    Audio* audio = w.Service<Audio>();
    ASSERT_NE(audio, nullptr);
    EXPECT_NE(dynamic_cast<NullAudio*>(audio), nullptr) << "headless must not open a device";
    EXPECT_EQ(audio->soundOn(), c.soundOn);
    EXPECT_EQ(audio->musicOn(), c.musicOn);
    for (int i = 0; i < 120; ++i) w.Frame(kFrame);  // plays through the silent backend
  }
  std::filesystem::remove_all(dir);
}

// Remembers what the game asked to play.
class RecordingAudio : public Audio {
 public:
  // Indexed by the enum value, with Count as the size, so Count itself is not a valid argument to
  // Play or count.
  std::array<int, static_cast<size_t>(Sound::Count)> played{};
  int toneFrames = 0;
  float toneHighest = 0;
  bool toneFellWhileOn = false;
  float lastTone = -1;

  int count(Sound s) const { return played[static_cast<size_t>(s)]; }
  void Play(Sound s) override { ++played[static_cast<size_t>(s)]; }
  // A drop is judged only within one hold. Going from 0.8 to 0.4 sets the flag, while 0.8 to 0.6
  // stays within the 0.3 allowance. Switching off puts lastTone back to -1, so a new hold that
  // starts small is not compared with the end of the previous one.
  void SetLegTone(bool on, float size01) override {
    if (!on) {
      lastTone = -1;
      return;
    }
    ++toneFrames;
    toneHighest = std::max(toneHighest, size01);
    // While the finger is held the legs only grow (an obstacle above may hold them).
    if (lastTone >= 0 && size01 < lastTone - 0.3f) toneFellWhileOn = true;
    lastTone = size01;
  }
  void SetSoundOn(bool) override {}
  void SetMusicOn(bool) override {}
  bool soundOn() const override { return true; }
  bool musicOn() const override { return true; }
};

class RecordingHaptics : public Haptics {
 public:
  std::array<int, static_cast<size_t>(Haptic::Count)> pulsed{};
  int count(Haptic h) const { return pulsed[static_cast<size_t>(h)]; }
  void Pulse(Haptic h) override { ++pulsed[static_cast<size_t>(h)]; }
  void SetOn(bool) override {}
  bool on() const override { return true; }
};

// The sounds and the vibrations of two races: one run serves both.
TEST(GameSounds, AnAutopilotRacePlaysItsMomentsAndPulsesTheStrongOnes) {
  World w(WorldConfig{5, false});
  GameConfig config;
  config.seed = 5;
  SetUpGame(w, config);
  auto rec = std::make_unique<RecordingAudio>();
  RecordingAudio& r = *rec;
  w.SetService<Audio>(std::move(rec));
  auto pulses = std::make_unique<RecordingHaptics>();
  RecordingHaptics& h = *pulses;
  w.SetService<Haptics>(std::move(pulses));
  Autopilot pilot;
  std::vector<RaceResult> results;
  RaceDriver driver(pilot, [&](const RaceResult& res) { results.push_back(res); });
  w.SetInputSource(&driver);
  bool flashed = false;  // a clean duck's flash
  while (driver.completedRaces() < 2 && w.time().time < 400) {
    w.Frame(kFrame);
    if (GameObject* f = w.FindByName("DuckFlash")) flashed |= f->activeSelf();
  }
  ASSERT_EQ(results.size(), 2u);

  EXPECT_EQ(r.count(Sound::StartTap) + r.count(Sound::PerfectStart), 2);
  EXPECT_EQ(r.count(Sound::FinishLine), 2);
  EXPECT_GE(r.count(Sound::StairStep), 2);
  int won = 0;
  for (const auto& res : results) won += res.result == "won";
  EXPECT_EQ(r.count(Sound::Win), won);
  EXPECT_EQ(r.count(Sound::Lose), 2 - won);
  EXPECT_GE(r.count(Sound::Coin), 2) << "the stairs pay coins every race";
  EXPECT_GE(r.count(Sound::Button), 2) << "the driver presses the end-of-race buttons";
  // Each wall passed once per race, not once per flicker of the contact.
  EXPECT_LE(r.count(Sound::UnderWall), 2 * 12);
  EXPECT_GT(r.toneFrames, 60);
  EXPECT_GT(r.toneHighest, 0.6f);
  EXPECT_FALSE(r.toneFellWhileOn);

  EXPECT_EQ(h.count(Haptic::Finish), 2);
  EXPECT_EQ(h.count(Haptic::PerfectStart), r.count(Sound::PerfectStart));
  EXPECT_EQ(h.count(Haptic::Boost), r.count(Sound::Boost));
  // Walls passed without a touch tick lightly and flash.
  auto* coach = w.FindComponent<WallCoach>();
  ASSERT_NE(coach, nullptr);
  EXPECT_GE(h.count(Haptic::Duck), 1);
  EXPECT_EQ(h.count(Haptic::Duck), coach->cleanDucks());
  EXPECT_TRUE(flashed);
  int all = 0;
  for (int n : h.pulsed) all += n;
  EXPECT_LT(all, r.count(Sound::Coin) + r.count(Sound::Button)) << "coins and buttons stay still";
}

// The mixer on SDL's dummy device: no sound card needed, but the mixing runs for real.
class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string why;
    mixer = audio::SdlAudio::Open(true, true, &why);
    ASSERT_NE(mixer, nullptr) << why;
  }
  void TearDown() override {
    mixer.reset();
    unsetenv("SDL_AUDIODRIVER");
  }
  // Loudest output over the next `ms`, after letting what was queued drain.
  float PeakOver(int ms) {
    // The wait lets sound from before the call play out, and the first peak reading is discarded
    // so that the second covers just the requested window.
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    mixer->TakeOutputPeak();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return mixer->TakeOutputPeak();
  }
  // Loudest output while the game refreshes the leg tone every frame for `ms`.
  float PeakHoldingTone(float size01, int ms) {
    // Five refreshes bring the tone up before measuring starts. With ms = 200 the second loop runs
    // 13 times (t = 0 to 192), about 208 ms. A plain sleep would not do here, because a tone that
    // is no longer refreshed fades away.
    for (int t = 0; t < 80; t += 16) Hold(size01);
    mixer->TakeOutputPeak();
    for (int t = 0; t < ms; t += 16) Hold(size01);
    return mixer->TakeOutputPeak();
  }
  void Hold(float size01) {
    mixer->SetLegTone(true, size01);
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  std::unique_ptr<audio::SdlAudio> mixer;
};

TEST_F(MixerTest, SwitchesMuteWhatTheyControl) {
  EXPECT_GT(PeakOver(300), 0.05f) << "the music loop should be playing";
  // Music goes off first and stays off until the last step, so the peaks in between come from the
  // tone or the effects alone.
  mixer->SetMusicOn(false);
  EXPECT_EQ(PeakOver(200), 0.0f) << "music off must be silent";

  mixer->SetLegTone(true, 0.5f);
  // Together with the 80 ms inside PeakOver, the single refresh gets about 280 ms to fade before
  // the window opens.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(PeakOver(200), 0.0f) << "a tone the game stopped refreshing fades out";
  EXPECT_GT(PeakHoldingTone(0.5f, 200), 0.05f) << "the leg tone should sound";
  mixer->SetSoundOn(false);
  EXPECT_EQ(PeakHoldingTone(0.8f, 200), 0.0f) << "sound off silences the leg tone";
  mixer->Play(Sound::Win);
  EXPECT_EQ(PeakOver(200), 0.0f) << "sound off plays nothing new";

  mixer->SetSoundOn(true);
  // The tone is released before the effect plays, so the peak below can only come from Win.
  mixer->SetLegTone(false, 0);
  mixer->Play(Sound::Win);
  EXPECT_GT(PeakOver(150), 0.1f);
  // PeakOver(150) ends about 230 ms after this call, while the effect would still be sounding, so
  // a zero peak means it was cut and did not simply finish.
  mixer->Play(Sound::FinishLine);
  mixer->SetSoundOn(false);
  EXPECT_EQ(PeakOver(150), 0.0f) << "sound off cuts effects already playing";
  EXPECT_FALSE(mixer->soundOn());
  EXPECT_FALSE(mixer->musicOn());

  mixer->SetMusicOn(true);
  EXPECT_GT(PeakOver(200), 0.05f) << "music comes back on";
}

TEST(WindowAudio, WithoutADeviceTheGamePlaysSilentlyAndSaysSoOnce) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  World w;
  // Clearing the log leaves just the lines written while the device is being opened for the count
  // below.
  w.log().Clear();
  std::unique_ptr<Audio> audio = audio::OpenWindowAudio(w.log(), false, true);
  // Removed before the first assertion, because a failed ASSERT returns at once and would leave
  // the bad driver name set for later tests.
  unsetenv("SDL_AUDIODRIVER");
  ASSERT_NE(audio, nullptr);
  EXPECT_NE(dynamic_cast<NullAudio*>(audio.get()), nullptr);
  EXPECT_FALSE(audio->soundOn());
  EXPECT_TRUE(audio->musicOn());
  int lines = 0;
  for (const auto& l : w.log().lines()) lines += l.find("no sound device") != std::string::npos;
  EXPECT_EQ(lines, 1);
  audio->Play(Sound::Coin);  // still safe to use
}

}  // namespace
}  // namespace stilts
