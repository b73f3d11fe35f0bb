#pragma once
// A small shake of the main camera on strong pushes and on falls into a
// kill zone, stronger when the player takes part.
//
// The shake is an offset laid on the camera node for drawing only: the
// late-frame hook, after the camera rig has moved in the physics steps,
// puts the camera at its place plus the offset; at the end of the same
// frame, after drawing, the camera goes back to exactly where the rig left
// it (unless something else has moved it meanwhile). The rig, and anything
// else that runs in the physics steps or the frame hooks, never sees the
// offset.
//
// Shakes add up as "trauma", capped at 1, that drains at `recovery` per
// real second; the offset is `maxOffset` times trauma squared, along the
// camera's right and up axes, so it never exceeds `maxOffset` and settles
// to nothing. Looks only: its own generator, never the game's. Nothing
// happens in headless runs.

#include "core/math/Math.h"
#include "core/platform/Random.h"
#include "core/routine/Routine.h"
#include "core/scene/Component.h"
#include "core/scene/Subscription.h"

class SceneNode;

class CameraShake final : public Component {
  INKFIST_COMPONENT(CameraShake)
 public:
  float maxOffset = 0.45f;  // world units
  float recovery = 1.8f;    // trauma per second
  float frequency = 19;     // wobbles per second, roughly
  // Pushes of at least `strongPush` shake; a push of the player, or by the
  // player, shakes whatever its force.
  float strongPush = 450;
  float pushTrauma = 0.45f;
  float killTrauma = 0.6f;
  float playerFallTrauma = 0.85f;

  CameraShake() = default;
  CameraShake(const CameraShake& o);

  void OnStart() override;
  void OnFrame() override;
  void OnLateFrame() override;
  void OnDisable() override;
  void OnDestroy() override;

  void AddTrauma(float amount);
  float Trauma() const { return trauma_; }
  // The offset laid on the camera this frame (zero outside drawing).
  const Vec3& Offset() const { return offset_; }

 private:
  Routine TakeBackAtEndOfFrame();
  void TakeBack();

  float trauma_ = 0;
  float time_ = 0;
  Vec3 phase_{0};
  Vec3 offset_{0};
  RoutineHandle takeBack_;
  Ref<SceneNode> shaken_;
  Vec3 restPosition_{0};
  Vec3 shakenPosition_{0};
  Random looks_{0x54a3e};
  Subscription pushed_, fell_;
};
