/*
 * Stands between the sound cues and whichever sink is in use. It keeps the mute state and music
 * level itself, so a sink that arrives late, by device or by SetSink, is brought up to date. Calls
 * reach the sink through Sink(), which may open the device on the way.
 */
#include "audio/AudioSystem.h"

#include <cmath>

#include "audio/MixerSink.h"
#include "core/engine/Engine.h"
#include "core/platform/Log.h"

namespace {
SystemRegistration reg("audio", [](Engine& e) {
  AudioSystem::Def def;
  def.device = !e.Headless();
  def.muted = e.platform.prefs.GetInt(AudioSystem::kMutedKey, 0) != 0;
  e.SetSound(std::make_unique<AudioSystem>(def));
});
}  // namespace

AudioSystem::AudioSystem(Def def) : device_(def.device), muted_(def.muted), jitter_(def.seed) {}

AudioSystem::~AudioSystem() = default;

AudioSystem* AudioSystem::Of(const Engine& engine) { return dynamic_cast<AudioSystem*>(engine.Sound()); }

AudioSystem* AudioSystem::Of(const Component& c) {
  const Engine* e = c.GetScene().GetEngine();
  return e ? Of(*e) : nullptr;
}

AudioSink* AudioSystem::Sink() {
  if (sink_ || !device_ || tried_) return sink_.get();
  // Set before the attempt, so that a failed open also counts and later calls return null at once.
  tried_ = true;
  std::string why;
  auto mixer = MixerSink::Open(why);
  if (!mixer) {
    Log::Warning("No sound: " + why + "; the game plays on silently");
    return nullptr;
  }
  Log::Info("Sound on: " + mixer->Driver() + " driver, " + std::to_string(MixerSink::kRate) + " Hz stereo");
  hasDevice_ = true;
  sink_ = std::move(mixer);
  sink_->SetMuted(muted_);
  sink_->SetMusic(music_);
  return sink_.get();
}

void AudioSystem::Play(Sound sound, float volume, float pitch) {
  if (muted_) return;
  if (AudioSink* s = Sink()) s->Play(sound, volume, pitch);
}

void AudioSystem::SetMusic(float volume) {
  // Stored before Sink() runs, since a device opened there reads music_. A level that is not
  // finite becomes 0.
  music_ = std::isfinite(volume) ? std::fmax(0.0f, std::fmin(1.0f, volume)) : 0.0f;
  if (AudioSink* s = Sink()) s->SetMusic(music_);
}

void AudioSystem::SetMuted(bool muted) {
  muted_ = muted;
  if (AudioSink* s = Sink()) s->SetMuted(muted_);
}

void AudioSystem::SetSink(std::unique_ptr<AudioSink> sink) {
  sink_ = std::move(sink);
  hasDevice_ = false;
  // Keeps Sink() from opening a device later, even when `sink` is null.
  tried_ = true;
  if (sink_) {
    sink_->SetMuted(muted_);
    sink_->SetMusic(music_);
  }
}
