#pragma once
// What a collision hook receives.

#include <vector>

#include "core/math/Math.h"
#include "core/scene/Object.h"

class Collider;
class RigidBody;
class SceneNode;

struct ContactPoint {
  Vec3 point{0};   // world space, on the touching faces
  Vec3 normal{0};  // world space, from the other collider toward this one
};

struct Collision {
  // The other side of the contact. Refs: a hook earlier in the same
  // delivery may have destroyed it.
  Ref<Collider> collider;
  Ref<RigidBody> rigidbody;  // none when the other collider is static
  Ref<SceneNode> node;       // the other collider's own node
  // This side's collider.
  Ref<Collider> thisCollider;
  std::vector<ContactPoint> contacts;
};
