// The browser's Audio: the same synthesised effects, music loop and leg tone as the window's
// mixer, played through Web Audio. Browsers start sound only after a gesture, so the page's
// AudioContext is made by the first tap (or key), and suspended while the tab is hidden. The sounds
// are synthesised a few at a time after the first frame (Prepare), so the game starts drawing
// without waiting for them; one not ready yet is not played.
#pragma once

#include <memory>

#include "platform/audio.h"

namespace stilts::audio {

class WebAudio final : public Audio {
 public:
  /// The page's AudioContext; null when the browser has no Web Audio.
  static std::unique_ptr<WebAudio> Open(bool soundOn, bool musicOn);
  ~WebAudio() override;

  /// Synthesises the next sound still missing; false once all are ready. Call once a frame.
  bool Prepare();

  void Play(Sound sound) override;
  void SetLegTone(bool on, float size01) override;
  void SetSoundOn(bool on) override;
  void SetMusicOn(bool on) override;
  bool soundOn() const override { return sound_; }
  bool musicOn() const override { return music_; }

 private:
  WebAudio(bool soundOn, bool musicOn) : sound_(soundOn), music_(musicOn) {}

  bool sound_;
  bool music_;
  int prepared_ = 0;  // effects synthesised so far, then the music loop
  double lastPlayed_[static_cast<int>(Sound::Count)] = {};
};

}  // namespace stilts::audio
