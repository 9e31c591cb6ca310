// Writes every synthesised sound as a WAV file, to listen to or measure:
//   stilts_sounds OUTDIR
// gives one file per effect, the music loop, the leg tone held at three sizes and a leg-tone
// sweep from the shortest legs to the longest.
#include <cstdio>
#include <filesystem>
#include <string>

#include "audio/synth.h"

using namespace stilts;
using namespace stilts::audio;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: stilts_sounds OUTDIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  bool ok = true;
  auto write = [&](const std::string& name, const std::vector<float>& samples) {
    const std::string path = (dir / (name + ".wav")).string();
    if (!WriteWav(path, samples)) {
      std::fprintf(stderr, "stilts_sounds: cannot write %s\n", path.c_str());
      ok = false;
      return;
    }
    std::printf("%s %.3f s\n", path.c_str(), static_cast<double>(samples.size()) / kSampleRate);
  };
  for (int i = 0; i < static_cast<int>(Sound::Count); ++i)
    write(SoundName(static_cast<Sound>(i)), SynthesiseEffect(static_cast<Sound>(i)));
  write("music_loop", SynthesiseMusicLoop());
  for (int percent : {0, 50, 100})
    write("leg_tone_" + std::to_string(percent), RenderLegTone(percent / 100.0f, 1.0));

  // The voice as the game drives it: one size per 1/60 s frame, growing over two seconds.
  LegToneVoice voice;
  std::vector<float> sweep(2 * kSampleRate, 0.0f);
  const int perFrame = kSampleRate / 60;
  for (int f = 0; f * perFrame < static_cast<int>(sweep.size()); ++f) {
    voice.Set(true, static_cast<float>(f * perFrame) / static_cast<float>(sweep.size()));
    const int n = std::min(perFrame, static_cast<int>(sweep.size()) - f * perFrame);
    voice.MixInto(sweep.data() + f * perFrame, n, 1);
  }
  write("leg_sweep", sweep);
  return ok ? 0 : 1;
}
