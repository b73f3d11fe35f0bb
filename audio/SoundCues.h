#pragma once
// Plays the game's moments: every push (a light or a heavy one by its
// strength, quieter the farther from the camera, a little pitch of its
// own each time), every arm that breaks, every fall into the kill zone
// (louder when the player scored it, a sound of its own when the player
// fell), every coin (a burst climbs in pitch), the countdown, the win and
// the loss, and every button tap; and the music loop under it all, lower
// while the end panel is up.
//
// It only listens to the scene's events and sends sounds to its engine's
// AudioSystem: nothing of the game reads it, and it draws only from the
// audio's own random source. Subscriptions are made by the start hook and
// end with the component (a scene load makes a new one; the music plays
// on across it).

#include "core/math/Math.h"
#include "core/scene/Component.h"
#include "core/scene/Subscription.h"

class SoundCues final : public Component {
  INKFIST_COMPONENT(SoundCues)
 public:
  // The push force of an ordinary fighter: strength 1. A push of strength
  // `heavyPush` or more (a stronger or grown pusher) is a heavy one.
  float referencePush = 300;
  float heavyPush = 1.3f;
  // Full volume up to `nearDistance` from the camera, then falling as
  // nearDistance / distance, never below `farVolume`.
  float nearDistance = 24;
  float farVolume = 0.25f;
  // Coins closer than this in time belong to one burst; each climbs a
  // semitone, up to `coinSteps`.
  float coinBurstGap = 0.4f;
  int coinSteps = 12;
  // The music's level in play and behind the end panel.
  float musicVolume = 0.22f;
  float duckedMusic = 0.09f;

  void OnStart() override;

  // The volume factor for a sound at `at` (1 with no camera).
  float DistanceVolume(Vec3 at) const;

 private:
  void Coin();
  Subscription pushes_, breaks_, falls_, coins_, beats_, taps_;
  double lastCoin_ = -1e9;
  int coinStep_ = 0;
};
