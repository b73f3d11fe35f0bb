#include "presentation/TrainCamera.h"

#include <algorithm>

#include "core/engine/Engine.h"
#include "core/platform/Log.h"

void TrainCamera::OnCreate() { trs = &Node(); }

Vec3 TrainCamera::Aim() const {
  const SceneNode& t = *target;
  return t.Position() + t.Right() * offset.x + t.Up() * offset.y + t.Forward() * offset.z;
}

void TrainCamera::OnLateFrame() {
  if (!target) {
    // A camera placed without a target is a scene error: say so once and
    // leave the node as it is.
    if (!warned_) Log::Warning("TrainCamera on " + Node().Name() + " has no target");
    warned_ = true;
    return;
  }
  if (!trs) trs = &Node();
  Vec3 dir = Aim() - trs->Position();
  if (glm::dot(dir, dir) < 1e-12f) return;  // standing on the aim point: no direction to look along
  Quat goal = math::LookRotation(dir, math::kUp);
  float t = std::clamp(GetEngine().clock.deltaTime * speed, 0.0f, 1.0f);
  if (!math::IsFinite(t)) return;
  trs->SetRotation(glm::normalize(glm::slerp(trs->Rotation(), goal, t)));
}
