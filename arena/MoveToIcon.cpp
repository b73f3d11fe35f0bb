#include "arena/MoveToIcon.h"

#include "core/engine/Engine.h"
#include "core/render/Camera.h"
#include "core/scene/Scene.h"
#include "presentation/CameraController.h"

const SceneEvent<MoveToIcon::Landed, int> MoveToIcon::onCoin;

void MoveToIcon::OnStart() { StartRoutine(move()); }

Routine MoveToIcon::move() {
  co_await Wait::Seconds(1.0f);
  Ref<Camera> cam;
  if (CameraController* rig = CameraController::camera.In(GetScene()).Get()) cam = rig->GetComponent<Camera>();
  const float L = GetEngine().platform.random.Range(0.9f, 1.2f);
  float t = 0;
  co_await Wait::PhysicsStep();
  // Each step blends from where the coin is by t / L, so it starts slowly
  // and closes in ever faster; the goal follows the camera.
  Vec3 goal;
  for (;;) {
    if (!cam || !Target) co_return;  // nowhere to go: the coin stays
    Vec3 icon = Target->Position();
    goal = cam->ScreenToWorldPoint(Vec3(icon.x, icon.y, 1.0f));
    float f = t / L;
    SceneNode& me = Node();
    me.SetPosition(glm::mix(me.Position(), goal, f));
    me.SetLocalScale(glm::mix(me.LocalScale(), targetScale, f));
    t += GetEngine().clock.fixedDeltaTime;
    if (!(t < L)) break;
    co_await Wait::PhysicsStep();
  }
  Node().SetPosition(goal);
  if (onLanded) onLanded(kValue);
  onCoin.In(GetScene()).Fire(kValue);
  co_await Wait::PhysicsStep();
  GetScene().Destroy(Node());
}
