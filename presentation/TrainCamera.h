#pragma once
// Turns its own node, smoothly, to look at a point held at a fixed offset
// from a target node in the target's own axes. It never moves its node.

#include "core/math/Math.h"
#include "core/scene/Component.h"

class TrainCamera final : public Component {
  INKFIST_COMPONENT(TrainCamera)
 public:
  // Required: the node to look at.
  Ref<SceneNode> target;
  // Along the target's right, up and forward axes, in world units (the
  // target's scale does not stretch it).
  Vec3 offset{0};
  // Turning rate: each frame closes frame time * speed of the remaining
  // turn (clamped to 0..1).
  float speed = 1;

  void OnCreate() override;
  void OnLateFrame() override;

  // The point the node turns toward this frame.
  Vec3 Aim() const;

 private:
  Ref<SceneNode> trs;
  bool warned_ = false;
};
