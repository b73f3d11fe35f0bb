#pragma once
// The sound device, through SDL_mixer: a 44.1 kHz stereo output with one
// channel for the music loop and kVoices for effects, fed from the bank as
// raw samples (no files, no decoders). Pitch is a resampling of the
// bank's sound into the voice's own buffer; the voice pool decides which
// voice a sound takes and keeps the sum under full scale.
//
// In the browser the device is a Web Audio context, which stays silent
// until the page is touched or clicked: opening the sink arranges for the
// first touch, click or key to start it.
//
// Lifetime: one open sink per process at a time (SDL_mixer has one
// device); a second Open is refused. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "audio/AudioSink.h"
#include "audio/SoundBank.h"
#include "audio/VoicePool.h"

struct Mix_Chunk;

class MixerSink final : public AudioSink {
 public:
  static constexpr int kRate = 44100;
  static constexpr int kVoices = 8;
  static constexpr int kMaxSame = 3;
  // The share of full scale all effects together may take.
  static constexpr float kBudget = 0.96f;

  // Opens the device. On failure returns null and says why in `error`.
  static std::unique_ptr<MixerSink> Open(std::string& error);
  ~MixerSink() override;
  MixerSink(const MixerSink&) = delete;

  void Play(Sound sound, float volume, float pitch) override;
  void SetMusic(float volume) override;
  void SetMuted(bool muted) override;

  // The driver SDL chose ("pulseaudio", "dummy", ...).
  const std::string& Driver() const { return driver_; }

 private:
  MixerSink();
  static double Now();

  struct Channel {
    std::vector<short> pcm;  // interleaved stereo, the chunk's memory
    Mix_Chunk* chunk = nullptr;
  };
  SoundBank bank_;
  VoicePool pool_;
  std::vector<Channel> voices_;
  Channel music_;
  float musicVolume_ = 0;
  bool muted_ = false;
  std::string driver_;
};
