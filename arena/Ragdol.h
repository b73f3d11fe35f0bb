#pragma once
// Switches a body between animated limbs (the animation controller on this
// node drives them, their colliders off, their bodies kinematic) and
// simulated limbs (no animation, colliders on, bodies dynamic).

#include <vector>

#include "core/scene/Component.h"

class Collider;

class Ragdol final : public Component {
  INKFIST_COMPONENT(Ragdol)
 public:
  // The limbs; each limb collider's node is expected to carry a rigid body.
  std::vector<Ref<Collider>> colliders;

  // Starts animated.
  void OnStart() override;
  // true: simulated limbs; false: animated limbs. Missing limbs are skipped,
  // a limb without a body has only its collider switched, and a node
  // without an animation controller switches only its limbs.
  void SetActive(bool active);

  void OnCloned(const CloneMap& map) override;
};
