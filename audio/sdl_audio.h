// The window's Audio: the synthesised effects and music played through SDL2_mixer, with the leg
// tone generated live in the mixer's output.
#pragma once

#include <memory>
#include <string>

#include "platform/audio.h"

namespace stilts::audio {

class SdlAudio final : public Audio {
 public:
  /// Opens the default sound device (or the one $SDL_AUDIODRIVER names) and synthesises every
  /// sound. Returns null, with the reason in `why`, when no device can be opened.
  static std::unique_ptr<SdlAudio> Open(bool soundOn, bool musicOn, std::string* why = nullptr);
  ~SdlAudio() override;

  void Play(Sound sound) override;
  void SetLegTone(bool on, float size01) override;
  void SetSoundOn(bool on) override;
  void SetMusicOn(bool on) override;
  bool soundOn() const override;
  bool musicOn() const override;

  /// Loudest sample handed to the device since the last call, 0..1.
  float TakeOutputPeak();

  struct Impl;

 private:
  explicit SdlAudio(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

/// The Audio for a window: the mixer when a device opens, otherwise a silent NullAudio, after
/// one log line saying why.
std::unique_ptr<Audio> OpenWindowAudio(Log& log, bool soundOn, bool musicOn);

}  // namespace stilts::audio
