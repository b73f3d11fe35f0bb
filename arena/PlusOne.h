#pragma once
// The kill popup above a fighter: faces the camera every frame and is
// removed 2 seconds after it starts, whatever happens meanwhile.

#include "core/math/Math.h"
#include "core/routine/Routine.h"
#include "core/scene/Component.h"

class PlusOne final : public Component {
  INKFIST_COMPONENT(PlusOne)
 public:
  // Drift of `move`, in world axes; speed 5 times its length.
  Vec3 Direction{0};

  // Schedules the removal 2 seconds from now; it cannot be withdrawn.
  void OnStart() override;
  void OnFrame() override;
  // Restarts a 1.5-second countdown to removal (the 2-second limit stays).
  void ResetedDeath();
  // Drifts the popup for one second, then removes it. Bound in the scene.
  void StartMove() { StartRoutine(move()); }

 private:
  Routine DeathPRocess();
  Routine move();
  RoutineHandle dc;
};
