#include <emscripten.h>

#include <vector>

#include "audio/synth.h"
#include "audio/web_audio.h"

// The page's side lives in Module.stiltsAudio: the context, one buffer per sound, the effects
// now playing, the music loop's source and the leg tone's oscillator. The context is made by
// the first gesture itself, the one moment every browser lets it start; sounds synthesised
// before then wait as samples. Levels match the window's mixer: effects at half, music at three
// eighths, the tone as synthesised.

// clang-format off
EM_JS(int, stilts_audio_open, (int musicOn, int musicId), {
  var AC = window.AudioContext || window.webkitAudioContext;
  if (!AC) return 0;
  var a = Module.stiltsAudio = {
    ctx: null, samples: [], buffers: [], playing: new Set(), music: null, musicId: musicId,
    musicOn: !!musicOn, effectsStarted: 0, musicStarts: 0, toneOn: false, toneHz: 0, toneSeen: 0,
  };
  a.buffer = function(id) {
    if (!a.buffers[id] && a.samples[id]) {
      var pcm = a.samples[id];
      a.buffers[id] = a.ctx.createBuffer(1, pcm.data.length, pcm.rate);
      a.buffers[id].copyToChannel(pcm.data, 0);
      a.samples[id] = null;
    }
    return a.buffers[id];
  };
  a.startMusic = function() {
    if (!a.ctx || !a.musicOn || a.music || !a.buffer(a.musicId)) return;
    var s = a.ctx.createBufferSource();
    s.buffer = a.buffer(a.musicId);
    s.loop = true;
    s.connect(a.musicGain);
    s.start();
    a.music = s;
    a.musicStarts++;
  };
  var start = function() {
    var ctx = a.ctx = new AC({latencyHint: 'interactive'});
    a.effects = ctx.createGain();
    a.effects.gain.value = 0.5;
    a.effects.connect(ctx.destination);
    a.musicGain = ctx.createGain();
    a.musicGain.gain.value = 0.375;
    a.musicGain.connect(ctx.destination);
    // The leg tone: the synthesiser's three harmonics, always running, heard through its gain.
    a.osc = ctx.createOscillator();
    a.osc.setPeriodicWave(ctx.createPeriodicWave(new Float32Array([0, 0, 0, 0]),
        new Float32Array([0, 1, 0.35, 0.15]), {disableNormalization: true}));
    a.tone = ctx.createGain();
    a.tone.gain.value = 0;
    a.osc.connect(a.tone);
    a.tone.connect(ctx.destination);
    a.osc.start();
    a.startMusic();
    // A tone the game stopped refreshing (paused, menus, scene gone) fades by itself.
    setInterval(function() {
      if (a.toneOn && performance.now() - a.toneSeen > 150) {
        a.toneOn = false;
        a.tone.gain.setTargetAtTime(0, ctx.currentTime, 0.007);
      }
    }, 50);
  };
  // A finger going down makes the context, so that the sound of the tap it starts is already
  // queued; the finger coming up is the gesture that lets it run. Every later gesture resumes a
  // context the system stopped (a call, another app's sound).
  var wake = function() {
    if (document.visibilityState !== 'visible') return;
    if (!a.ctx) start();
    if (a.ctx.state !== 'running') a.ctx.resume().catch(function() {});
  };
  ['touchstart', 'pointerdown', 'pointerup', 'touchend', 'keydown', 'click'].forEach(function(type) {
    document.addEventListener(type, wake, true);
  });
  document.addEventListener('visibilitychange', function() {
    if (!a.ctx) return;
    if (document.visibilityState === 'hidden') a.ctx.suspend();
    else a.ctx.resume();
  });
  return 1;
});

EM_JS(void, stilts_audio_samples, (int id, const float* data, int count, int rate), {
  var a = Module.stiltsAudio;
  a.samples[id] = {data: HEAPF32.slice(data >> 2, (data >> 2) + count), rate: rate};
  if (id === a.musicId) a.startMusic();
});

EM_JS(void, stilts_audio_play, (int id), {
  var a = Module.stiltsAudio;
  // Nothing queues up behind a hidden tab's or an interrupted context to burst out when it
  // resumes; a context the tap just made waits for the finger to lift, and plays then.
  if (!a.ctx || document.visibilityState !== 'visible' || a.ctx.state === 'interrupted' ||
      a.ctx.state === 'closed' || !a.buffer(id)) return;
  var s = a.ctx.createBufferSource();
  s.buffer = a.buffer(id);
  s.connect(a.effects);
  a.playing.add(s);
  s.onended = function() { a.playing.delete(s); };
  s.start();
  a.effectsStarted++;
});

EM_JS(void, stilts_audio_stop_effects, (), {
  var a = Module.stiltsAudio;
  a.playing.forEach(function(s) { s.stop(); });
  a.playing.clear();
  if (a.toneOn) a.tone.gain.setTargetAtTime(0, a.ctx.currentTime, 0.007);
  a.toneOn = false;
});

// The loop starts from its beginning when switched on.
EM_JS(void, stilts_audio_music, (int on), {
  var a = Module.stiltsAudio;
  a.musicOn = !!on;
  if (on) {
    a.startMusic();
  } else if (a.music) {
    a.music.stop();
    a.music = null;
  }
});

// Called every game frame: only changes reach the audio graph. The pitch glides as the mixer's
// voice does (about 11 ms), the level fades over about 20 ms.
EM_JS(void, stilts_audio_tone, (int on, float hz), {
  var a = Module.stiltsAudio;
  if (!a.ctx) return;
  var t = a.ctx.currentTime;
  a.toneSeen = performance.now();
  on = !!on;
  if (on && Math.abs(hz - a.toneHz) > 0.5) {
    if (!a.toneOn) a.osc.frequency.setValueAtTime(hz, t);
    else a.osc.frequency.setTargetAtTime(hz, t, 0.0113);
    a.toneHz = hz;
  }
  if (on !== a.toneOn) {
    a.toneOn = on;
    a.tone.gain.setTargetAtTime(on ? 0.12 : 0, t, 0.007);
  }
});
// clang-format on

namespace stilts::audio {

namespace {
constexpr double kRetriggerMs = 40;  // contacts may flicker
constexpr int kEffects = static_cast<int>(Sound::Count);
}  // namespace

std::unique_ptr<WebAudio> WebAudio::Open(bool soundOn, bool musicOn) {
  if (!stilts_audio_open(musicOn, kEffects)) return nullptr;
  return std::unique_ptr<WebAudio>(new WebAudio(soundOn, musicOn));
}

WebAudio::~WebAudio() {
  stilts_audio_stop_effects();
  stilts_audio_music(0);
}

bool WebAudio::Prepare() {
  if (prepared_ > kEffects) return false;
  if (prepared_ < kEffects) {
    std::vector<float> pcm = SynthesiseEffect(static_cast<Sound>(prepared_));
    stilts_audio_samples(prepared_, pcm.data(), static_cast<int>(pcm.size()), kSampleRate);
  } else {
    std::vector<float> pcm = SynthesiseMusicLoop();
    stilts_audio_samples(kEffects, pcm.data(), static_cast<int>(pcm.size()), kSampleRate);
  }
  return ++prepared_ <= kEffects;
}

void WebAudio::Play(Sound sound) {
  const int i = static_cast<int>(sound);
  if (!sound_ || i < 0 || i >= kEffects) return;
  const double now = emscripten_get_now();
  if (lastPlayed_[i] > 0 && now - lastPlayed_[i] < kRetriggerMs) return;
  lastPlayed_[i] = now;
  stilts_audio_play(i);
}

void WebAudio::SetLegTone(bool on, float size01) {
  stilts_audio_tone(on && sound_, LegToneFrequency(size01));
}

void WebAudio::SetSoundOn(bool on) {
  sound_ = on;
  if (!on) stilts_audio_stop_effects();
}

void WebAudio::SetMusicOn(bool on) {
  music_ = on;
  stilts_audio_music(on);
}

}  // namespace stilts::audio
