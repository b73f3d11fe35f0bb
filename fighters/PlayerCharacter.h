#pragma once
// The player's fighter. Every finished sketch on the sketch panel becomes
// both of its arms; the first also sets it walking: 2.5 seconds straight
// toward the arena centre, then after its target, which it makes pursue it
// back.

#include "core/scene/Subscription.h"
#include "fighters/Character.h"

class PlayerCharacter : public Character {
  INKFIST_COMPONENT(PlayerCharacter)
 public:
  void OnStart() override;
  // Called on every finished sketch; only the first starts the approach.
  void StartPlayer();

 protected:
  // Subscribes Make2Arms to the sketch panel's finish event, for as long as
  // this fighter exists; a fighter destroyed this frame is skipped.
  void GetArms() override;
  // The approach: 2.5 seconds of physics time along the first direction to
  // the arena centre, then the pursuit.
  Routine MoveToCenter();
  Routine MoveTowardTarget() override;
  void OnNullTarget() override {}

 private:
  Subscription sketches_;
};
