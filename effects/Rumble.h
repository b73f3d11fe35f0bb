#pragma once
// Short vibration pulses on the player's big moments: a light tap when
// the player is pushed, a firmer one for the player's kill, a long one
// when the player falls. They go to the platform (Platform::Vibrate),
// which only the browser on a phone turns into a vibration.

#include "core/scene/Component.h"
#include "core/scene/Subscription.h"

class Rumble final : public Component {
  INKFIST_COMPONENT(Rumble)
 public:
  int hitPulse = 35;   // milliseconds
  int killPulse = 70;
  int fallPulse = 180;

  void OnStart() override;

 private:
  Subscription pushed_, fell_;
};
