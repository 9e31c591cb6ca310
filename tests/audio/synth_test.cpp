// The synthesised sounds as a listener would judge them: each effect lasts as long as it should,
// is clearly audible, starts and ends without a click, and moves in pitch the way it means to;
// the leg tone's pitch rises with the leg size; the music loop runs seamlessly into itself.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <span>

#include "audio/synth.h"

namespace stilts::audio {
namespace {

double Rms(std::span<const float> s) {
  double sum = 0;
  for (float v : s) sum += double{v} * v;
  return s.empty() ? 0 : std::sqrt(sum / static_cast<double>(s.size()));
}

float Peak(std::span<const float> s) {
  float m = 0;
  for (float v : s) m = std::max(m, std::abs(v));
  return m;
}

// Fundamental by autocorrelation over 60..1200 Hz: the shortest lag that repeats the signal
// nearly as well as the best one (multiples of the period repeat it just as well).
double PitchHz(std::span<const float> s) {
  const int minLag = kSampleRate / 1200, maxLag = kSampleRate / 60;
  const int n = static_cast<int>(s.size()) - maxLag;
  std::vector<double> r(maxLag + 1, 0.0);
  double best = 0;
  for (int lag = minLag; lag <= maxLag; ++lag) {
    for (int i = 0; i < n; ++i) r[lag] += double{s[i]} * s[i + lag];
    best = std::max(best, r[lag]);
  }
  for (int lag = minLag + 1; lag < maxLag; ++lag)
    if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1])
      return static_cast<double>(kSampleRate) / lag;
  return 0;
}

// Zero crossings per second: a pitch trend that also works for chords and glides.
double CrossingRate(std::span<const float> s) {
  int crossings = 0;
  for (size_t i = 1; i < s.size(); ++i)
    if ((s[i - 1] < 0) != (s[i] < 0)) ++crossings;
  return crossings * static_cast<double>(kSampleRate) / static_cast<double>(s.size());
}

enum class Trend { Rises, Falls, Any };

struct EffectCase {
  Sound sound;
  double seconds;
  Trend trend;
};

class EffectTest : public ::testing::TestWithParam<EffectCase> {};

TEST_P(EffectTest, HasItsLengthLoudnessCleanEdgesAndPitchTrend) {
  const EffectCase& c = GetParam();
  const std::vector<float> s = SynthesiseEffect(c.sound);
  SCOPED_TRACE(SoundName(c.sound));
  EXPECT_NEAR(static_cast<double>(s.size()) / kSampleRate, c.seconds, 2.0 / kSampleRate);
  EXPECT_GT(Rms(s), 0.05) << "too quiet to hear over the music";
  EXPECT_LE(Peak(s), 0.71f) << "no headroom left for overlapping effects";
  EXPECT_GT(Peak(s), 0.4f);
  EXPECT_LT(std::abs(s.front()), 0.02f) << "starts with a click";
  EXPECT_LT(std::abs(s.back()), 0.02f) << "ends with a click";

  const size_t quarter = s.size() / 4;
  std::span<const float> all(s);
  const double early = CrossingRate(all.first(quarter));
  const double late = CrossingRate(all.last(quarter));
  if (c.trend == Trend::Rises) {
    EXPECT_GT(late, early * 1.15);
  } else if (c.trend == Trend::Falls) {
    EXPECT_LT(late, early / 1.15);
  }
}

INSTANTIATE_TEST_SUITE_P(Effects, EffectTest,
                         ::testing::Values(EffectCase{Sound::StartTap, 0.12, Trend::Rises},
                                           EffectCase{Sound::PerfectStart, 0.6, Trend::Rises},
                                           EffectCase{Sound::Coin, 0.35, Trend::Rises},
                                           EffectCase{Sound::Boost, 0.55, Trend::Rises},
                                           EffectCase{Sound::UnderWall, 0.35, Trend::Falls},
                                           EffectCase{Sound::FinishLine, 0.9, Trend::Any},
                                           EffectCase{Sound::StairStep, 0.14, Trend::Falls},
                                           EffectCase{Sound::Bump, 0.3, Trend::Falls},
                                           EffectCase{Sound::Win, 1.3, Trend::Rises},
                                           EffectCase{Sound::Lose, 1.3, Trend::Falls},
                                           EffectCase{Sound::Button, 0.06, Trend::Any},
                                           EffectCase{Sound::ChestOpen, 0.8, Trend::Rises},
                                           EffectCase{Sound::Upgrade, 0.55, Trend::Rises}),
                         [](const auto& info) { return std::string(SoundName(info.param.sound)); });

TEST(LegTone, PitchFollowsTheLegSize) {
  double previous = 0;
  for (float size : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
    const std::vector<float> s = RenderLegTone(size, 0.3);
    // Skip the glide and fade-in at the start.
    const double hz = PitchHz(std::span<const float>(s).subspan(kSampleRate / 10));
    SCOPED_TRACE(size);
    EXPECT_NEAR(hz, LegToneFrequency(size), LegToneFrequency(size) * 0.03);
    EXPECT_GT(hz, previous * 1.1) << "a longer leg must sound higher";
    EXPECT_GT(Rms(s), 0.05);
    previous = hz;
  }
  EXPECT_GT(LegToneFrequency(1) / LegToneFrequency(0), 2.5) << "the range must be easy to hear";
}

TEST(LegTone, GlidesAndFadesWithoutClicks) {
  LegToneVoice voice;
  std::vector<float> out(kSampleRate / 2, 0.0f);
  const int third = static_cast<int>(out.size()) / 3;
  voice.Set(true, 0);
  voice.MixInto(out.data(), third, 1);
  voice.Set(true, 1);  // a jump from the shortest legs to the longest
  voice.MixInto(out.data() + third, third, 1);
  voice.Set(false, 1);
  voice.MixInto(out.data() + 2 * third, third, 1);

  float step = 0;
  for (size_t i = 1; i < out.size(); ++i) step = std::max(step, std::abs(out[i] - out[i - 1]));
  EXPECT_LT(step, 0.05f) << "a sample-to-sample jump this large clicks";
  // Faded out well within the last third, and silent from then on.
  EXPECT_TRUE(voice.silent());
  EXPECT_EQ(Peak(std::span<const float>(out).last(third / 2)), 0.0f);
  EXPECT_GT(Peak(std::span<const float>(out).subspan(third, third)), 0.1f);

  LegToneVoice off;
  off.Set(false, 0.5f);
  std::vector<float> quiet(1000, 0.0f);
  off.MixInto(quiet.data(), 1000, 1);
  EXPECT_EQ(Peak(quiet), 0.0f);
}

TEST(MusicLoop, FillsEveryBarAndLoopsSeamlessly) {
  const std::vector<float> m = SynthesiseMusicLoop();
  ASSERT_EQ(m.size(), static_cast<size_t>(MusicLoopSeconds() * kSampleRate));
  EXPECT_GE(MusicLoopSeconds(), 4.0);
  const size_t bar = m.size() / 4;
  for (size_t b = 0; b < 4; ++b)
    EXPECT_GT(Rms(std::span<const float>(m).subspan(b * bar, bar)), 0.03) << "bar " << b;
  EXPECT_LE(Peak(m), 0.51f);
  // Across the loop point the wave moves no more than it does between neighbours elsewhere.
  float step = 0;
  for (size_t i = 1; i < m.size(); ++i) step = std::max(step, std::abs(m[i] - m[i - 1]));
  EXPECT_LE(std::abs(m.front() - m.back()), step);
}

TEST(Wav, WritesPlayablePcm) {
  const auto path = std::filesystem::temp_directory_path() / "stilts_synth_test.wav";
  const std::vector<float> s = SynthesiseEffect(Sound::Coin);
  ASSERT_TRUE(WriteWav(path.string(), s));
  EXPECT_EQ(std::filesystem::file_size(path), 44 + 2 * s.size());
  FILE* f = std::fopen(path.string().c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char header[44];
  ASSERT_EQ(std::fread(header, 1, 44, f), 44u);
  std::fclose(f);
  EXPECT_EQ(std::string(header, 4), "RIFF");
  EXPECT_EQ(std::string(header + 8, 8), "WAVEfmt ");
  EXPECT_EQ(std::string(header + 36, 4), "data");
  std::filesystem::remove(path);
  EXPECT_FALSE(WriteWav("/nonexistent-dir/x.wav", s));
  EXPECT_EQ(ToPcm16(2.0f), 32767);
  EXPECT_EQ(ToPcm16(-2.0f), -32767);
}

}  // namespace
}  // namespace stilts::audio
