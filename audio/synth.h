// The game's sounds, synthesised at start-up: every effect, the leg tone and the music loop are
// made here from oscillators, noise and envelopes, so the game ships no sound files. Samples are
// mono floats in -1..1 at kSampleRate.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio.h"

namespace stilts::audio {

inline constexpr int kSampleRate = 44100;

/// Short identifier of an effect ("coin", "win", …), for file names and messages.
const char* SoundName(Sound sound);

/// One effect, from its first sample to the end of its tail.
std::vector<float> SynthesiseEffect(Sound sound);

/// The music loop: a whole number of bars whose end runs seamlessly into its start.
std::vector<float> SynthesiseMusicLoop();
/// Its length in seconds.
double MusicLoopSeconds();

/// Pitch of the leg tone's fundamental for a leg size from 0 (shortest) to 1 (longest).
float LegToneFrequency(float size01);

/// The leg tone as a running voice: glides toward the requested pitch and fades in and out so
/// a change never clicks. Rendering allocates nothing (it runs on the audio thread).
class LegToneVoice {
 public:
  void Set(bool on, float size01);
  /// Adds `count` samples of the tone into `out`, `stride` floats apart.
  void MixInto(float* out, int count, int stride);
  bool silent() const { return level_ <= 0 && !on_; }

 private:
  bool on_ = false;
  float targetHz_ = 0;
  float hz_ = 0;
  float level_ = 0;
  double phase_ = 0;
};

/// Renders `seconds` of the leg tone held at one size (tests and the sound tool).
std::vector<float> RenderLegTone(float size01, double seconds);

/// Writes 16-bit mono PCM WAV; false when the file cannot be written.
bool WriteWav(const std::string& path, const std::vector<float>& samples,
              int sampleRate = kSampleRate);

/// Float samples to 16-bit, clipped.
int16_t ToPcm16(float sample);

}  // namespace stilts::audio
