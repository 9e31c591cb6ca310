/*
 * Turns lists of notes into mono float samples and renders a continuous leg tone. For effects and
 * music, a Score adds note after note into one buffer, then Normalised scales the sum to a chosen
 * peak and moves the buffer out, which ends the Score's use. The music loop also folds its overrun
 * back onto its start before that scaling. The leg tone bypasses Score: LegToneVoice keeps pitch,
 * level and phase between calls, so Set chooses a target and successive MixInto blocks approach it
 * without a break. ToPcm16 is the last step towards 16-bit output, and WriteWav uses it for each
 * sample.
 */
#include "audio/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace stilts::audio {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

enum class Wave { Sine, Triangle, Square, Saw, Noise };

// One voice of an effect. The pitch glides exponentially from hz0 to hz1 over the note (for
// noise, hz is the low-pass cutoff); the level rises over `attack`, decays exponentially at
// `decay` per second and fades out over the note's last few milliseconds so nothing clicks.
struct Note {
  double start;
  double length;
  double hz0;
  double hz1;
  Wave wave;
  float amp;
  double decay = 0;
  double attack = 0.004;
};

// Equal temperament around note 69 at 440 Hz: 12 notes up doubles the frequency, so 81 gives 880
// Hz and 60 about 261.6 Hz.
double MidiHz(int note) {
  return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// Deterministic white noise: the same effect sounds the same every launch.
class Noise {
 public:
  // A zero state would stay zero through every xor and shift, giving a constant instead of noise,
  // so seed 0 becomes 1.
  explicit Noise(uint32_t seed) : s_(seed ? seed : 1) {}
  // A 32-bit xorshift step; dividing by 2^31 and subtracting 1 maps the unsigned state onto -1..1.
  float Next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return static_cast<float>(s_) / 2147483648.0f - 1.0f;
  }

 private:
  uint32_t s_;
};

class Score {
 public:
  explicit Score(double seconds) : out_(static_cast<size_t>(seconds * kSampleRate), 0.0f) {}

  // Mixes one note into the buffer on top of what is there, so the order of calls does not shape
  // the sound. The length must be above zero, and both frequencies must be positive because their
  // ratio is taken.
  void Add(const Note& n) {
    const size_t first = static_cast<size_t>(n.start * kSampleRate);
    const size_t count = static_cast<size_t>(n.length * kSampleRate);
    // Normally 8 ms; a note shorter than 32 ms fades over its last quarter instead, so the fade
    // never takes up the whole note.
    const double fade = std::min(0.008, n.length / 4);
    // Seeded from the note's position and length, so hi-hats at different times get different
    // noise while a rerun repeats it. Only the low 32 bits are kept, which makes the seed
    // independent of the width of size_t.
    Noise noise(static_cast<uint32_t>(first * 2654435761u + count));
    double phase = 0;
    float lowpass = 0;
    // The Score's initial length is a starting size, not a limit: a note that runs past the end
    // extends the buffer.
    if (first + count > out_.size()) out_.resize(first + count, 0.0f);
    for (size_t i = 0; i < count; ++i) {
      const double t = static_cast<double>(i) / kSampleRate;
      // Equal times cover equal musical intervals: a glide from 660 to 990 Hz passes about 808 Hz
      // halfway, not 825.
      const double hz = n.hz0 * std::pow(n.hz1 / n.hz0, t / n.length);
      double env = std::exp(-n.decay * t);
      if (t < n.attack) env *= t / n.attack;
      if (n.length - t < fade) env *= (n.length - t) / fade;
      float v = 0;
      const double p = phase - std::floor(phase);
      switch (n.wave) {
        case Wave::Sine:
          v = static_cast<float>(std::sin(kTwoPi * p));
          break;
        case Wave::Triangle:
          // At p = 0 this is +1 rather than 0, so the note relies on the attack ramp to start from
          // silence.
          v = static_cast<float>(4 * std::abs(p - 0.5) - 1);
          break;
        case Wave::Square:
          v = p < 0.5 ? 0.8f : -0.8f;
          break;
        case Wave::Saw:
          v = static_cast<float>(2 * p - 1) * 0.8f;
          break;
        case Wave::Noise: {
          // One-pole low-pass coefficient for the current cutoff: 9000 Hz gives about 0.72, which
          // follows the noise closely, and 600 Hz about 0.08, which smooths it heavily.
          const float k = static_cast<float>(1 - std::exp(-kTwoPi * hz / kSampleRate));
          lowpass += k * (noise.Next() - lowpass);
          v = lowpass * 1.5f;
          break;
        }
      }
      // Phase is accumulated from the momentary pitch; computing it as hz * t would give the wrong
      // pitch during a glide.
      phase += hz / kSampleRate;
      out_[first + i] += n.amp * static_cast<float>(env) * v;
    }
  }

  // Scales to the given peak so every effect sits at the same loudness.
  std::vector<float> Normalised(float peak) && {
    float m = 0;
    for (float v : out_) m = std::max(m, std::abs(v));
    // A silent buffer is left alone, since its peak of 0 cannot be divided by.
    if (m > 0)
      for (float& v : out_) v *= peak / m;
    // A member is not moved implicitly on return; without std::move the whole buffer would be
    // copied.
    return std::move(out_);
  }

  // Lets the music loop rework the raw mix before it is normalised.
  std::vector<float>& samples() { return out_; }

 private:
  std::vector<float> out_;
};

constexpr float kEffectPeak = 0.7f;

// Notes overlap when `length` exceeds `spacing`. The last one ends at (count - 1) * spacing +
// length, so four notes 0.07 apart and 0.39 long fill exactly 0.6 s.
std::vector<float> Arpeggio(double seconds, std::initializer_list<int> notes, double spacing,
                            double length, Wave wave, float amp, double decay) {
  Score s(seconds);
  double t = 0;
  for (int n : notes) {
    s.Add({t, length, MidiHz(n), MidiHz(n), wave, amp, decay});
    t += spacing;
  }
  return std::move(s).Normalised(kEffectPeak);
}

}  // namespace

const char* SoundName(Sound sound) {
  switch (sound) {
    case Sound::StartTap:
      return "start_tap";
    case Sound::PerfectStart:
      return "perfect_start";
    case Sound::Coin:
      return "coin";
    case Sound::Boost:
      return "boost";
    case Sound::UnderWall:
      return "under_wall";
    case Sound::FinishLine:
      return "finish_line";
    case Sound::StairStep:
      return "stair_step";
    case Sound::Win:
      return "win";
    case Sound::Lose:
      return "lose";
    case Sound::Button:
      return "button";
    case Sound::ChestOpen:
      return "chest_open";
    case Sound::Upgrade:
      return "upgrade";
    case Sound::Bump:
      return "bump";
    case Sound::Count:
      break;
  }
  return "unknown";
}

// Within an effect the note amplitudes matter only relative to each other, because the final
// scaling sets the absolute level. Sound::Count yields an empty vector.
std::vector<float> SynthesiseEffect(Sound sound) {
  switch (sound) {
    case Sound::StartTap: {
      Score s(0.12);
      s.Add({0, 0.12, 660, 990, Wave::Sine, 0.5f, 28});
      s.Add({0, 0.08, 1320, 1320, Wave::Triangle, 0.2f, 40});
      return std::move(s).Normalised(kEffectPeak);
    }
    case Sound::PerfectStart:  // C6 E6 G6 C7, quick and bright
      return Arpeggio(0.6, {84, 88, 91, 96}, 0.07, 0.39, Wave::Triangle, 0.35f, 6);
    case Sound::Coin: {
      Score s(0.35);
      s.Add({0, 0.07, MidiHz(83), MidiHz(83), Wave::Square, 0.25f, 0});
      // Starts exactly where the first note ends; that one has no decay, so it holds its level
      // until its closing fade.
      s.Add({0.07, 0.28, MidiHz(88), MidiHz(88), Wave::Square, 0.25f, 8});
      return std::move(s).Normalised(kEffectPeak);
    }
    case Sound::Boost: {
      Score s(0.55);
      s.Add({0, 0.55, 180, 900, Wave::Saw, 0.3f, 2, 0.02});
      s.Add({0, 0.55, 500, 4000, Wave::Noise, 0.25f, 3, 0.02});
      return std::move(s).Normalised(kEffectPeak);
    }
    case Sound::UnderWall: {
      Score s(0.35);
      s.Add({0, 0.35, 3000, 600, Wave::Noise, 0.5f, 6, 0.06});
      s.Add({0, 0.35, 300, 150, Wave::Sine, 0.15f, 6, 0.03});
      return std::move(s).Normalised(kEffectPeak);
    }
    case Sound::FinishLine: {
      Score s(0.9);
      s.Add({0, 0.9, 1568, 1568, Wave::Sine, 0.35f, 4});
      // A partial at 2.76 times the fundamental is not a harmonic, which gives the ring a
      // bell-like colour; its faster decay leaves the pure tone behind.
      s.Add({0, 0.9, 1568 * 2.76, 1568 * 2.76, Wave::Sine, 0.12f, 7});
      s.Add({0.12, 0.78, 2093, 2093, Wave::Sine, 0.25f, 5});
      s.Add({0, 0.25, 8000, 8000, Wave::Noise, 0.2f, 15});
      return std::move(s).Normalised(kEffectPeak);
    }
    case Sound::Bump: {  // a dull knock, then a wobble down
      Score s(0.3);
      s.Add({0, 0.3, 160, 70, Wave::Sine, 0.6f, 12});
      s.Add({0, 0.08, 1200, 300, Wave::Noise, 0.3f, 40, 0.005});
      return std::move(s).Normalised(kEffectPeak);
    }
    case Sound::StairStep: {
      Score s(0.14);
      s.Add({0, 0.14, 420, 180, Wave::Sine, 0.55f, 25});
      s.Add({0, 0.1, 840, 360, Wave::Triangle, 0.15f, 30});
      return std::move(s).Normalised(kEffectPeak);
    }
    case Sound::Win: {  // a rising arpeggio into a held major chord
      Score s(1.3);
      double t = 0;
      for (int n : {67, 72, 76, 79}) {
        s.Add({t, 0.3, MidiHz(n), MidiHz(n), Wave::Square, 0.16f, 5});
        t += 0.12;
      }
      // The chord enters at 0.5 s while the last arpeggio note, begun at 0.36 s, still sounds
      // until 0.66 s, so there is no gap.
      for (int n : {76, 79, 84}) s.Add({0.5, 0.8, MidiHz(n), MidiHz(n), Wave::Triangle, 0.25f, 3});
      return std::move(s).Normalised(kEffectPeak);
    }
    case Sound::Lose: {  // three falling steps, the last sagging further
      Score s(1.3);
      s.Add({0, 0.35, MidiHz(67), MidiHz(67), Wave::Triangle, 0.3f, 2});
      s.Add({0.35, 0.35, MidiHz(66), MidiHz(66), Wave::Triangle, 0.3f, 2});
      s.Add({0.7, 0.6, MidiHz(65), 300, Wave::Triangle, 0.3f, 2.5});
      return std::move(s).Normalised(kEffectPeak);
    }
    case Sound::Button: {
      Score s(0.06);
      s.Add({0, 0.06, 1200, 1100, Wave::Triangle, 0.35f, 60});
      return std::move(s).Normalised(kEffectPeak * 0.7f);
    }
    case Sound::ChestOpen: {  // a creak, then sparkles
      Score s(0.8);
      s.Add({0, 0.25, 110, 180, Wave::Saw, 0.15f, 2, 0.03});
      double t = 0.25;
      for (int n : {93, 97, 100, 105}) {
        s.Add({t, 0.4, MidiHz(n), MidiHz(n), Wave::Sine, 0.18f, 6});
        t += 0.05;
      }
      return std::move(s).Normalised(kEffectPeak);
    }
    case Sound::Upgrade: {  // a sweep up into a fifth
      Score s(0.55);
      s.Add({0, 0.25, 300, 1200, Wave::Square, 0.18f, 0, 0.01});
      s.Add({0.25, 0.3, MidiHz(84), MidiHz(84), Wave::Triangle, 0.25f, 4});
      s.Add({0.25, 0.3, MidiHz(91), MidiHz(91), Wave::Triangle, 0.2f, 4});
      return std::move(s).Normalised(kEffectPeak);
    }
    case Sound::Count:
      break;
  }
  return {};
}

namespace {
constexpr double kBeat = 0.5;  // 120 beats per minute
constexpr int kBars = 4;
}  // namespace

double MusicLoopSeconds() {
  // 4 bars of 4 beats at 0.5 s make 8 s, or 352800 samples.
  return kBars * 4 * kBeat;
}

std::vector<float> SynthesiseMusicLoop() {
  // I–vi–IV–V in C: a pad, a bouncing bass, a square lead and a hi-hat on the off-beats.
  static constexpr int kMelody[kBars][8] = {{72, 0, 76, 79, 76, 0, 74, 72},
                                            {69, 0, 72, 76, 74, 72, 69, 0},
                                            {65, 69, 72, 0, 77, 76, 72, 69},
                                            {67, 71, 74, 0, 79, 77, 74, 71}};
  static constexpr int kRoot[kBars] = {48, 45, 41, 43};
  static constexpr int kChord[kBars][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
  const double loop = MusicLoopSeconds();
  const double eighth = kBeat / 2;
  Score s(loop + 1.0);  // room for tails, folded back onto the start below
  for (int bar = 0; bar < kBars; ++bar) {
    const double t0 = bar * 4 * kBeat;
    for (int n : kChord[bar])
      s.Add({t0, 4 * kBeat, MidiHz(n), MidiHz(n), Wave::Sine, 0.06f, 0.3, 0.15});
    for (int i = 0; i < 8; ++i) {
      const double t = t0 + i * eighth;
      // Even eighths play an octave below the root and odd ones the root itself: 36, 48, 36, 48 in
      // the first bar.
      const int bass = kRoot[bar] - 12 + (i % 2 ? 12 : 0);
      s.Add({t, eighth * 0.9, MidiHz(bass), MidiHz(bass), Wave::Triangle, 0.3f, 3});
      // 0 marks a rest; played as a note it would be a tone of about 8 Hz.
      if (kMelody[bar][i])
        s.Add({t, eighth * 1.6, MidiHz(kMelody[bar][i]), MidiHz(kMelody[bar][i]), Wave::Square,
               0.07f, 5});
      if (i % 2) s.Add({t, 0.05, 9000, 9000, Wave::Noise, 0.12f, 60, 0.001});
      // Falls on the first and third beats of the bar; the quick drop from 130 to 45 Hz makes a
      // drum-like thump.
      if (i % 4 == 0) s.Add({t, 0.18, 130, 45, Wave::Sine, 0.45f, 14, 0.002});
    }
  }
  std::vector<float>& all = s.samples();
  const size_t n = static_cast<size_t>(loop * kSampleRate);
  // The last lead note starts at 7.75 s and lasts 0.4 s, so its final 0.15 s lands on the loop's
  // opening, as if the previous pass were still ringing. This must precede the cut to n samples,
  // and the scaling must follow both because the sum can raise the peak. The tail must stay
  // shorter than the loop.
  for (size_t i = n; i < all.size(); ++i) all[i - n] += all[i];
  all.resize(n);
  return std::move(s).Normalised(0.5f);
}

float LegToneFrequency(float size01) {
  // Exponential, so equal changes of size are equal musical steps: size 0.5 gives about 279 Hz.
  // Sizes outside 0..1 are clamped.
  return 160.0f * std::pow(2.0f, 1.6f * std::clamp(size01, 0.0f, 1.0f));  // 160..485 Hz
}

// Takes no lock, so it must run on the same thread as MixInto, or be synchronised with it by the
// caller.
void LegToneVoice::Set(bool on, float size01) {
  on_ = on;
  targetHz_ = LegToneFrequency(size01);
  // The first call jumps straight to its pitch instead of gliding up from 0 Hz. Later calls glide
  // from the last pitch, even after a silence.
  if (hz_ <= 0) hz_ = targetHz_;
}

void LegToneVoice::MixInto(float* out, int count, int stride) {
  constexpr float kGlide = 0.002f;  // about 11 ms to close most of a pitch step
  // Level change per sample for a full fade in 0.02 s, which is 882 samples.
  constexpr float kFade = 1.0f / (0.02f * kSampleRate);
  constexpr float kAmp = 0.12f;
  for (int i = 0; i < count; ++i) {
    level_ = on_ ? std::min(1.0f, level_ + kFade) : std::max(0.0f, level_ - kFade);
    // Once faded out, the rest of `out` is left untouched, since the voice only adds. Resetting
    // the phase makes the next tone start at a zero crossing.
    if (level_ <= 0 && !on_) {
      phase_ = 0;
      return;
    }
    hz_ += (targetHz_ - hz_) * kGlide;
    const double p = kTwoPi * phase_;
    const float v =
        static_cast<float>(std::sin(p) + 0.35 * std::sin(2 * p) + 0.15 * std::sin(3 * p));
    out[i * stride] += kAmp * level_ * v;
    phase_ += hz_ / kSampleRate;
    // One subtraction is enough: at these pitches a sample advances the phase by little more than
    // 0.01. Dropping a whole cycle leaves all three harmonics continuous, as they are integer
    // multiples.
    if (phase_ >= 1) phase_ -= 1;
  }
}

// The result begins with the voice's 20 ms fade-in and ends with the tone still on.
std::vector<float> RenderLegTone(float size01, double seconds) {
  LegToneVoice voice;
  voice.Set(true, size01);
  std::vector<float> out(static_cast<size_t>(seconds * kSampleRate), 0.0f);
  voice.MixInto(out.data(), static_cast<int>(out.size()), 1);
  return out;
}

// Clamping comes first because a value beyond 16 bits would not survive the cast. The scale is
// symmetric: -1 becomes -32767, and 1.2 becomes 32767.
int16_t ToPcm16(float sample) {
  return static_cast<int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
}

bool WriteWav(const std::string& path, const std::vector<float>& samples, int sampleRate) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // WAV fields are little-endian; writing byte by byte gives that order on any host.
  auto u32 = [f](uint32_t v) {
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, f);
  };
  auto u16 = [f](uint16_t v) {
    unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
  };
  const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
  std::fwrite("RIFF", 1, 4, f);
  // The RIFF size excludes its own first 8 bytes: 36 bytes of header remain, plus the data. One
  // second at 44100 Hz gives 88236.
  u32(36 + bytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(static_cast<uint32_t>(sampleRate));
  // Bytes per second: two for each mono sample, followed by the bytes per frame and the bits per
  // sample.
  u32(static_cast<uint32_t>(sampleRate) * 2);
  u16(2);
  u16(16);
  std::fwrite("data", 1, 4, f);
  u32(bytes);
  // The cast keeps the two's complement bits, so -1 is written as 0xFFFF.
  for (float v : samples) u16(static_cast<uint16_t>(ToPcm16(v)));
  return std::fclose(f) == 0;
}

}  // namespace stilts::audio
