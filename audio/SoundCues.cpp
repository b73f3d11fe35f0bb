/*
 * Turns events of the scene into sounds. OnStart subscribes to pushes, arm breaks, falls, coins,
 * match beats and button clicks, and starts the music; each handler picks a sound, volume and
 * pitch and passes them to the engine's AudioSystem. Handlers hold a Ref to this component and
 * check it before use. Events with a place in the arena are weakened by DistanceVolume, except
 * falls that involve the player.
 */
#include "audio/SoundCues.h"

#include <algorithm>
#include <cmath>

#include "arena/Destroyer.h"
#include "arena/MoveToIcon.h"
#include "audio/AudioSystem.h"
#include "core/engine/Engine.h"
#include "core/render/Camera.h"
#include "core/scene/Scene.h"
#include "core/ui/UIButton.h"
#include "fighters/Character.h"
#include "fighters/PlayerCharacter.h"
#include "match/UiManager.h"

namespace {
// A pitch of its own for each sound: up to this many semitones either way.
constexpr float kJitterSemitones = 0.6f;

// Semitones as a speed factor: 12 gives 2, and the jitter limit of 0.6 gives about 1.035.
float Semitones(float n) { return std::pow(2.0f, n / 12.0f); }

bool IsPlayer(const Ref<Character>& c) { return c && dynamic_cast<const PlayerCharacter*>(c.Get()); }
}  // namespace

float SoundCues::DistanceVolume(Vec3 at) const {
  const Camera* cam = Camera::Main(GetScene());
  if (!cam || !math::IsFinite(at)) return 1;
  const float d = glm::length(at - cam->Node().Position());
  if (!std::isfinite(d) || d <= nearDistance) return 1;
  // Falls off as one over the distance: with nearDistance 10, a sound 20 away plays at 0.5, and
  // farVolume is the floor.
  return std::clamp(nearDistance / d, farVolume, 1.0f);
}

void SoundCues::OnStart() {
  Ref<SoundCues> self(this);
  // Each call finds the engine's sound anew: none (or a dying component)
  // plays nothing.
  auto play = [self](Sound s, float volume, float pitch = 1) {
    if (!self) return;
    if (AudioSystem* audio = AudioSystem::Of(*self)) {
      const float jitter = Semitones(audio->Jitter().Range(-kJitterSemitones, kJitterSemitones));
      audio->Play(s, volume, pitch * jitter);
    }
  };
  Scene& scene = GetScene();
  pushes_ = Character::onPushed.In(scene).Subscribe([self, play](const Character::PushHit& hit) {
    if (!self) return;
    float size = 1;
    if (hit.pusher) size = std::max(1.0f, hit.pusher->Node().LossyScale().y);
    // A force equal to referencePush gives 1 for a pusher of normal size: volume 0.9 before
    // distance, pitch 1. At twice that size strength is 2, so volume is capped at 1 and pitch
    // drops to 0.8. The inner max keeps the divisor at 1 or more.
    const float strength = std::max(0.0f, hit.force / std::max(1.0f, self->referencePush)) * size;
    if (!std::isfinite(strength)) return;
    const bool heavy = strength >= self->heavyPush;
    const float volume = std::clamp(0.45f + 0.45f * strength, 0.2f, 1.0f) * self->DistanceVolume(hit.at);
    // Stronger is lower.
    const float pitch = std::clamp(1.2f - 0.2f * strength, 0.7f, 1.2f);
    play(heavy ? Sound::Hit : Sound::Push, volume, pitch);
  });
  breaks_ = Character::onArmBroken.In(scene).Subscribe([self, play](const Character::ArmBreak& b) {
    if (self) play(Sound::ArmBreak, 0.8f * self->DistanceVolume(b.at));
  });
  falls_ = Destroyer::onFall.In(scene).Subscribe([self, play](const Destroyer::Fall& f) {
    if (!self) return;
    // The falling fighter is tested first, so the player's own fall never counts as a knock-off.
    if (IsPlayer(f.fighter)) {
      play(Sound::PlayerFall, 1);
    } else if (IsPlayer(f.hitter)) {
      play(Sound::KillFall, 1);
    } else {
      play(Sound::Fall, 0.6f * self->DistanceVolume(f.at));
    }
  });
  coins_ = MoveToIcon::onCoin.In(scene).Subscribe([self](int) {
    if (self) self->Coin();
  });
  beats_ = UiManager::onBeat.In(scene).Subscribe([self, play](UiManager::Beat beat) {
    if (!self) return;
    AudioSystem* audio = AudioSystem::Of(*self);
    switch (beat) {
      case UiManager::Beat::Ready: play(Sound::Ready, 0.8f); break;
      case UiManager::Beat::Go: play(Sound::Go, 0.9f); break;
      case UiManager::Beat::Won: play(Sound::Won, 1); break;
      case UiManager::Beat::Lost: play(Sound::Lost, 1); break;
    }
    // Nothing here raises the level again after the match ends; musicVolume is set only in
    // OnStart.
    if (audio && (beat == UiManager::Beat::Won || beat == UiManager::Beat::Lost)) audio->SetMusic(self->duckedMusic);
  });
  taps_ = UIButton::onAnyClick.In(scene).Subscribe([play](Ref<UIButton>) { play(Sound::Tap, 0.7f); });
  if (AudioSystem* audio = AudioSystem::Of(*this)) audio->SetMusic(musicVolume);
}

void SoundCues::Coin() {
  AudioSystem* audio = AudioSystem::Of(*this);
  if (!audio) return;
  const double now = GetEngine().clock.time;
  // Coins that follow each other within coinBurstGap climb a semitone at a time up to coinSteps; a
  // longer pause starts again at 0. With coinSteps 3 a burst runs 0, 1, 2, 3, 3. A negative
  // coinSteps acts as 0.
  coinStep_ = now - lastCoin_ <= coinBurstGap ? std::min(coinStep_ + 1, std::max(0, coinSteps)) : 0;
  lastCoin_ = now;
  // Played directly, without the random jitter of `play`, so the steps stay exact semitones.
  audio->Play(Sound::Coin, 0.6f, Semitones(float(coinStep_)));
}
