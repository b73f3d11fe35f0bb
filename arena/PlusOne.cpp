/*
 * Ends a popup's life through independent timers: the removal scheduled at the start, the
 * `DeathPRocess` countdown and the `move` drift; whichever finishes first wins.
 */
#include "arena/PlusOne.h"

#include "core/engine/Engine.h"
#include "core/render/Camera.h"
#include "core/scene/Scene.h"
#include "presentation/CameraController.h"

void PlusOne::OnStart() { GetScene().Destroy(Node(), 2.0f); }

void PlusOne::OnFrame() {
  if (CameraController* rig = CameraController::camera.In(GetScene()).Get()) Node().LookAt(rig->Node().Position());
}

void PlusOne::ResetedDeath() {
  // Stopping the old countdown keeps just one running: calls at 0.2 and 0.4 seconds remove the
  // popup at 1.9, not 1.7.
  if (dc) dc.Stop();
  dc = StartRoutine(DeathPRocess());
}

Routine PlusOne::DeathPRocess() {
  co_await Wait::Seconds(1.5f);
  GetScene().Destroy(Node());
}

Routine PlusOne::move() {
  if (Camera* main = Camera::Main(GetScene())) Node().LookAt(main->Node().Position());
  float i = 0;
  co_await Wait::PhysicsStep();
  for (;;) {
    float dt = GetEngine().clock.fixedDeltaTime;
    Node().Translate(5.0f * Direction * dt);
    i += dt;
    if (i >= 1.0f) {
      GetScene().Destroy(Node());
      co_return;
    }
    co_await Wait::PhysicsStep();
  }
}
