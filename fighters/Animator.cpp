/*
 * Lays a weighted sine swing over a rest pose that is read on the first frame and read afresh
 * after cloning.
 */
#include "fighters/Animator.h"

#include <algorithm>
#include <cmath>

#include "core/engine/Engine.h"

void Animator::OnCloned(const CloneMap& map) {
  for (auto& l : limbs) map.Remap(l);
  map.Remap(body);
  haveRest_ = false;
}

void Animator::OnFrame() {
  if (!haveRest_) {
    rest_.clear();
    // An empty limb still gets an entry, keeping the indices of both lists aligned.
    for (auto& l : limbs) rest_.push_back(l ? l->LocalRotation() : Quat(1, 0, 0, 0));
    bodyRest_ = body ? body->LocalPosition() : Vec3(0);
    haveRest_ = true;
  }
  float dt = GetEngine().clock.deltaTime;
  float target = !walkParameter.empty() && GetFloat(walkParameter) > 0.5f ? 1.0f : 0.0f;
  // Closes about 13% of the gap per frame at 60 frames a second; the cap stops a long frame from
  // overshooting.
  weight_ += (target - weight_) * std::min(1.0f, dt * 8.0f);
  phase_ += dt * stepsPerSecond * 2.0f * math::kPi * weight_;
  if (phase_ > 2 * math::kPi) phase_ -= 2 * math::kPi;
  float s = std::sin(phase_) * weight_;
  for (size_t i = 0; i < limbs.size() && i < rest_.size(); ++i) {
    if (!limbs[i]) continue;
    float sign = (i % 2 == 0) ? 1.0f : -1.0f;
    // Built from the rest rotation each time, so swings never accumulate.
    limbs[i]->SetLocalRotation(rest_[i] * math::AngleAxis(sign * s * swingDegrees, math::kRight));
  }
  if (body) body->SetLocalPosition(bodyRest_ + Vec3(0, std::fabs(s) * 0.08f, 0));
}
