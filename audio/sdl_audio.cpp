#include "audio/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <vector>

#include "audio/synth.h"

namespace stilts::audio {

namespace {

constexpr int kChannels = 16;
constexpr int kMusicChannel = 0;  // reserved: effects never take it
// Headroom: a finish brings several effects at once over the music and the leg tone.
constexpr int kEffectVolume = MIX_MAX_VOLUME / 2;
constexpr int kMusicVolume = MIX_MAX_VOLUME * 3 / 8;
constexpr int kChunkFrames = 1024;  // about 23 ms of latency
constexpr int kMaxFrames = 8192;
constexpr uint64_t kRetriggerMs = 40;
// The leg tone stops by itself once the game stops refreshing it (paused, menus, scene gone).
constexpr uint64_t kToneHoldMs = 150;

// A synthesised sound in the device's format (16-bit stereo) and the chunk that plays it.
struct Clip {
  std::vector<int16_t> pcm;
  Mix_Chunk* chunk = nullptr;

  void Load(const std::vector<float>& mono) {
    pcm.resize(mono.size() * 2);
    for (size_t i = 0; i < mono.size(); ++i) pcm[2 * i] = pcm[2 * i + 1] = ToPcm16(mono[i]);
    chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(pcm.data()),
                              static_cast<Uint32>(pcm.size() * sizeof(int16_t)));
  }
  ~Clip() {
    if (chunk) Mix_FreeChunk(chunk);
  }
};

// ALSA prints several lines of its own to stderr when it finds no card, which would bury the one
// line the game prints. SDL loads the library itself, so its error handler is set the same way.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsaErrors() {
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
    set(&IgnoreAlsaError);
  // Left loaded on purpose: the handler must outlive every later ALSA call.
}

}  // namespace

struct SdlAudio::Impl {
  std::array<Clip, static_cast<size_t>(Sound::Count)> effects;
  std::array<uint64_t, static_cast<size_t>(Sound::Count)> lastPlayed{};
  Clip music;
  bool sound = true;
  bool musicOn = true;

  // Written on the main thread, read by the mixer's thread.
  std::atomic<bool> toneOn{false};
  std::atomic<float> toneSize{0};
  std::atomic<uint64_t> toneStamp{0};
  std::atomic<float> peak{0};
  // The mixer's thread only.
  LegToneVoice voice;
  std::array<float, kMaxFrames> scratch{};

  // Runs on the mixer's thread after the channels are mixed: adds the leg tone and meters the
  // result.
  static void PostMix(void* self, Uint8* stream, int len) {
    auto& im = *static_cast<Impl*>(self);
    auto* s = reinterpret_cast<int16_t*>(stream);
    const int frames = std::min(len / 4, kMaxFrames);
    const bool fresh =
        SDL_GetTicks64() - im.toneStamp.load(std::memory_order_relaxed) < kToneHoldMs;
    im.voice.Set(fresh && im.toneOn.load(std::memory_order_relaxed),
                 im.toneSize.load(std::memory_order_relaxed));
    int loudest = 0;
    if (!im.voice.silent()) {
      std::fill_n(im.scratch.begin(), frames, 0.0f);
      im.voice.MixInto(im.scratch.data(), frames, 1);
      for (int i = 0; i < frames; ++i) {
        const int add = ToPcm16(im.scratch[i]);
        for (int c = 0; c < 2; ++c)
          s[2 * i + c] = static_cast<int16_t>(std::clamp(s[2 * i + c] + add, -32768, 32767));
      }
    }
    for (int i = 0; i < frames * 2; ++i) loudest = std::max(loudest, std::abs(int{s[i]}));
    const float p = static_cast<float>(loudest) / 32767.0f;
    float seen = im.peak.load(std::memory_order_relaxed);
    while (p > seen && !im.peak.compare_exchange_weak(seen, p)) {
    }
  }

  void StartMusic() {
    if (music.chunk && !Mix_Playing(kMusicChannel)) Mix_PlayChannel(kMusicChannel, music.chunk, -1);
  }
};

std::unique_ptr<SdlAudio> SdlAudio::Open(bool soundOn, bool musicOn, std::string* why) {
  auto fail = [why](const char* what) {
    if (why) *why = what;
    return nullptr;
  };
  QuietAlsaErrors();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail(SDL_GetError());
  // No format changes allowed: SDL converts for the device, so the chunks can stay in ours.
  if (Mix_OpenAudioDevice(kSampleRate, AUDIO_S16SYS, 2, kChunkFrames, nullptr, 0) != 0) {
    std::string error = Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (why) *why = error;
    return nullptr;
  }
  Mix_AllocateChannels(kChannels);
  Mix_ReserveChannels(1);
  Mix_Volume(-1, kEffectVolume);
  Mix_Volume(kMusicChannel, kMusicVolume);

  auto impl = std::make_unique<Impl>();
  for (int i = 0; i < static_cast<int>(Sound::Count); ++i)
    impl->effects[i].Load(SynthesiseEffect(static_cast<Sound>(i)));
  impl->music.Load(SynthesiseMusicLoop());
  impl->sound = soundOn;
  impl->musicOn = musicOn;
  Mix_SetPostMix(&Impl::PostMix, impl.get());
  if (musicOn) impl->StartMusic();
  return std::unique_ptr<SdlAudio>(new SdlAudio(std::move(impl)));
}

SdlAudio::SdlAudio(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SdlAudio::~SdlAudio() {
  Mix_HaltChannel(-1);
  Mix_SetPostMix(nullptr, nullptr);
  // The clips free their chunks only once no channel plays them.
  Mix_CloseAudio();
  impl_.reset();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::Play(Sound sound) {
  const auto i = static_cast<size_t>(sound);
  if (!impl_->sound || i >= impl_->effects.size() || !impl_->effects[i].chunk) return;
  const uint64_t now = SDL_GetTicks64();
  if (impl_->lastPlayed[i] && now - impl_->lastPlayed[i] < kRetriggerMs) return;
  impl_->lastPlayed[i] = now;
  Mix_PlayChannel(-1, impl_->effects[i].chunk, 0);
}

void SdlAudio::SetLegTone(bool on, float size01) {
  impl_->toneSize.store(size01, std::memory_order_relaxed);
  impl_->toneStamp.store(SDL_GetTicks64(), std::memory_order_relaxed);
  impl_->toneOn.store(on && impl_->sound, std::memory_order_relaxed);
}

void SdlAudio::SetSoundOn(bool on) {
  impl_->sound = on;
  if (on) return;
  impl_->toneOn.store(false, std::memory_order_relaxed);
  for (int c = 0; c < kChannels; ++c)
    if (c != kMusicChannel) Mix_HaltChannel(c);
}

void SdlAudio::SetMusicOn(bool on) {
  impl_->musicOn = on;
  if (on)
    impl_->StartMusic();
  else
    Mix_HaltChannel(kMusicChannel);
}

bool SdlAudio::soundOn() const {
  return impl_->sound;
}

bool SdlAudio::musicOn() const {
  return impl_->musicOn;
}

float SdlAudio::TakeOutputPeak() {
  return impl_->peak.exchange(0);
}

std::unique_ptr<Audio> OpenWindowAudio(Log& log, bool soundOn, bool musicOn) {
  std::string why;
  if (auto mixer = SdlAudio::Open(soundOn, musicOn, &why)) return mixer;
  const std::string line = "no sound device (" + why + "); playing silently";
  log.Warning(line);
  std::fprintf(stderr, "stilts: %s\n", line.c_str());
  return std::make_unique<NullAudio>(soundOn, musicOn);
}

}  // namespace stilts::audio
