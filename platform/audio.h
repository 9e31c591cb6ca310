// Sound effects and the music loop as the game sees them. The world holds one Audio service: the
// window installs a mixer that plays through the sound device, headless runs keep a NullAudio
// that only remembers the switches. Game code plays through the helpers at the bottom, which do
// nothing in a world without the service.
//
// All calls are main-thread calls, cheap enough for every frame, and never fail: with no sound
// device the game plays silently.
#pragma once

#include <algorithm>

#include "platform/engine.h"

namespace stilts {

/// The game's one-shot effects.
enum class Sound {
  StartTap,      // the tap that starts the race
  PerfectStart,  // the start tap landed in the gauge's perfect zone
  Coin,          // coins gained
  Boost,         // the player's racer rolls onto a boost pad
  UnderWall,     // the player's racer leaves an overhead obstacle behind
  FinishLine,    // the player's racer crosses the finish line
  StairStep,     // the player's racer lands on a finish stair
  Win,
  Lose,
  Button,     // any UI button click
  ChestOpen,  // a key chest opens
  Upgrade,    // an upgrade level is granted
  Bump,       // the player's racer has been held up against a wall for a second
  Count
};

class Audio {
 public:
  virtual ~Audio() = default;

  /// Plays an effect once; nothing while sound is off. Retriggering the same effect within a
  /// few milliseconds plays it once (contacts may flicker).
  virtual void Play(Sound sound) = 0;
  /// The leg tone: while `on` (and sound is on) a continuous tone sounds whose pitch follows
  /// `size01`, the leg size from 0 (shortest) to 1 (longest); it glides, so calling every frame
  /// with the current size is the intended use. A tone no longer refreshed fades out by itself
  /// (a paused or hidden racer leaves no tone hanging).
  virtual void SetLegTone(bool on, float size01) = 0;

  /// Effects and the leg tone on or off; off also silences what is playing now.
  virtual void SetSoundOn(bool on) = 0;
  /// The music loop on or off; on restarts it from its beginning.
  virtual void SetMusicOn(bool on) = 0;
  virtual bool soundOn() const = 0;
  virtual bool musicOn() const = 0;
};

/// No sound at all: headless runs, and windows on machines without a sound device.
class NullAudio final : public Audio {
 public:
  NullAudio(bool soundOn = true, bool musicOn = true) : sound_(soundOn), music_(musicOn) {}
  void Play(Sound) override {}
  void SetLegTone(bool, float) override {}
  void SetSoundOn(bool on) override { sound_ = on; }
  void SetMusicOn(bool on) override { music_ = on; }
  bool soundOn() const override { return sound_; }
  bool musicOn() const override { return music_; }

 private:
  bool sound_;
  bool music_;
};

/// Plays `sound` through the world's Audio, if it has one.
inline void PlaySound(World& world, Sound sound) {
  if (Audio* a = world.Service<Audio>()) a->Play(sound);
}

/// Sets the leg tone from a leg size between `minSize` and `maxSize`.
inline void SetLegTone(World& world, bool on, float size, float minSize, float maxSize) {
  if (Audio* a = world.Service<Audio>())
    a->SetLegTone(
        on, maxSize > minSize ? std::clamp((size - minSize) / (maxSize - minSize), 0.f, 1.f) : 0.f);
}

}  // namespace stilts
