#include "audio/MixerSink.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// Keeps the runtime helpers SDL's audio needs in the build (web/sdl-audio.js).
extern "C" void inkfist_sdl_audio_helpers();

// Browsers keep a new audio context suspended until the person using the
// page does something. A touch start does not count there, and the game
// takes its touches away from the page's own mouse events, so the context
// is resumed on each touch end, pointer, click or key until it runs.
EM_JS(void, inkfist_start_audio_on_gesture, (), {
  var events = ['touchend', 'pointerup', 'pointerdown', 'mousedown', 'click', 'keydown'];
  var resume = function() {
    var ctx = Module['SDL2'] && Module['SDL2'].audioContext;
    if (!ctx) return;
    if (ctx.state === 'running') {
      events.forEach(function(e) { document.removeEventListener(e, resume, true); });
      return;
    }
    ctx.resume().then(function() {
      if (ctx.state === 'running') {
        events.forEach(function(e) { document.removeEventListener(e, resume, true); });
        console.log('Sound started by the first touch');
      }
    });
  };
  events.forEach(function(e) { document.addEventListener(e, resume, true); });
});
#endif

namespace {
constexpr int kMusicChannel = 0;
constexpr int kFirstVoice = 1;

// `samples` (mono) at `pitch`, times `gain`, as interleaved stereo 16-bit.
void Render(const Synth::Samples& samples, float pitch, float gain, std::vector<short>& out) {
  const size_t frames = pitch > 0 ? size_t(double(samples.size()) / pitch) : 0;
  out.resize(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    const double at = double(i) * pitch;
    const size_t k = size_t(at);
    const double f = at - double(k);
    const double a = samples[k], b = k + 1 < samples.size() ? samples[k + 1] : 0.0;
    const double x = std::clamp((a + (b - a) * f) * gain, -1.0, 1.0);
    out[2 * i] = out[2 * i + 1] = short(std::lround(x * 32767));
  }
}
}  // namespace

MixerSink::MixerSink() : bank_(kRate), pool_(kVoices, kMaxSame), voices_(size_t(kVoices)) {}

double MixerSink::Now() { return double(SDL_GetTicks64()) / 1000.0; }

std::unique_ptr<MixerSink> MixerSink::Open(std::string& error) {
  if (Mix_QuerySpec(nullptr, nullptr, nullptr)) {
    error = "the sound device is in use by another engine of this program";
    return nullptr;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = std::string("no sound system (") + SDL_GetError() + ")";
    return nullptr;
  }
  // The samples are made at exactly this format; SDL converts for the
  // hardware when it differs.
  if (Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
    error = std::string("no sound device (") + Mix_GetError() + ")";
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  std::unique_ptr<MixerSink> sink(new MixerSink());
  const char* driver = SDL_GetCurrentAudioDriver();
  sink->driver_ = driver ? driver : "?";
  Mix_AllocateChannels(kFirstVoice + kVoices);
  Mix_ReserveChannels(kFirstVoice);  // the music's, never handed out
  Render(sink->bank_.Of(Sound::Music), 1, 1, sink->music_.pcm);
  sink->music_.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(sink->music_.pcm.data()),
                                         Uint32(sink->music_.pcm.size() * sizeof(short)));
#ifdef __EMSCRIPTEN__
  inkfist_sdl_audio_helpers();
  inkfist_start_audio_on_gesture();
#endif
  return sink;
}

MixerSink::~MixerSink() {
  Mix_HaltChannel(-1);
  for (Channel& c : voices_)
    if (c.chunk) Mix_FreeChunk(c.chunk);
  if (music_.chunk) Mix_FreeChunk(music_.chunk);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixerSink::Play(Sound sound, float volume, float pitch) {
  if (muted_ || sound == Sound::Music || size_t(sound) >= kSoundCount) return;
  if (!(volume > 0) || !std::isfinite(volume) || !(pitch > 0) || !std::isfinite(pitch)) return;
  volume = std::min(volume, 1.0f);
  pitch = std::clamp(pitch, 0.25f, 4.0f);
  const Synth::Samples& samples = bank_.Of(sound);
  const double now = Now();
  const double seconds = double(samples.size()) / pitch / kRate;
  const float budget = kBudget - SoundBank::kMusicPeak * musicVolume_;
  const VoicePool::Claim claim = pool_.Take(sound, Synth::Peak(samples) * volume, seconds, now, budget);
  if (claim.voice < 0) return;
  const int channel = kFirstVoice + claim.voice;
  Channel& c = voices_[size_t(claim.voice)];
  // The mixer reads a voice's buffer only while the voice plays.
  Mix_HaltChannel(channel);
  if (c.chunk) Mix_FreeChunk(c.chunk);  // the chunk only: the buffer is ours
  Render(samples, pitch, volume * claim.gain, c.pcm);
  c.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(c.pcm.data()), Uint32(c.pcm.size() * sizeof(short)));
  if (!c.chunk) return;
  Mix_Volume(channel, MIX_MAX_VOLUME);
  if (Mix_PlayChannel(channel, c.chunk, 0) < 0) pool_.Stop(claim.voice);
}

void MixerSink::SetMusic(float volume) {
  musicVolume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
  if (!music_.chunk) return;
  if (musicVolume_ <= 0) {
    Mix_HaltChannel(kMusicChannel);
    return;
  }
  Mix_Volume(kMusicChannel, int(std::lround(musicVolume_ * MIX_MAX_VOLUME)));
  if (!Mix_Playing(kMusicChannel)) {
    Mix_PlayChannel(kMusicChannel, music_.chunk, -1);
    if (muted_) Mix_Pause(kMusicChannel);
  }
}

void MixerSink::SetMuted(bool muted) {
  if (muted == muted_) return;
  muted_ = muted;
  if (muted) {
    for (int i = 0; i < kVoices; ++i) Mix_HaltChannel(kFirstVoice + i);
    pool_.StopAll();
    Mix_Pause(kMusicChannel);
  } else {
    Mix_Resume(kMusicChannel);
  }
}
