#pragma once
// The engine's sound: where the sound cues send what they play, muted or
// not, and the sounds' own random source (never the game's, so sound
// cannot change play).
//
// Every engine gets one (an installer of this module). A windowed engine
// may open the sound device, at the first sound, music or mute asked for
// (muted too: in a browser the device must be there to be started by the
// first touch, and the mute button's own tap may be that touch); a
// headless engine (tests, bot runs, --headless) never opens one. When the device cannot be opened, one line says so in the log and
// the game plays on silently; it is not tried again.
//
// Muted starts from the "muted" preference (1: muted) read when the
// engine is made; SetMuted changes this run only (the mute button stores
// the player's choice). Main thread only.

#include <memory>
#include <string>

#include "audio/AudioSink.h"
#include "audio/Sound.h"
#include "core/engine/Systems.h"
#include "core/platform/Random.h"

class Component;
class Engine;

class AudioSystem final : public SoundSystem {
 public:
  struct Def {
    bool device = false;  // may open the sound device
    bool muted = false;
    uint64_t seed = 0xa0d10;
  };
  static constexpr const char* kMutedKey = "muted";

  explicit AudioSystem(Def def);
  ~AudioSystem() override;

  // The sound of `engine`, or of the engine that owns the component's
  // scene; null when there is none.
  static AudioSystem* Of(const Engine& engine);
  static AudioSystem* Of(const Component& c);

  // Plays `sound` once (volume 0..1, pitch as a speed); nothing while muted.
  void Play(Sound sound, float volume = 1, float pitch = 1);
  // The music loop's level (0: off), kept while muted and when the device
  // opens later.
  void SetMusic(float volume);
  float Music() const { return music_; }
  void SetMuted(bool muted);
  bool Muted() const { return muted_; }

  // Whether a sound device is open.
  bool HasDevice() const { return hasDevice_; }
  // Sends everything to `sink` from now on (tests record there); an open
  // device closes. The sink gets the current music level and mute state.
  void SetSink(std::unique_ptr<AudioSink> sink);

  Random& Jitter() { return jitter_; }

 private:
  // The sink, opening the device first when allowed and not tried yet.
  AudioSink* Sink();

  std::unique_ptr<AudioSink> sink_;
  bool device_;
  bool tried_ = false;
  bool hasDevice_ = false;
  bool muted_;
  float music_ = 0;
  Random jitter_;
};
