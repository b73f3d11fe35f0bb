#pragma once
// The physics world's record of one enabled collider. It lives from the
// collider's OnEnable to its OnDisable; its id is fresh for every stay in
// the world, so contacts of an earlier stay never carry over.

#include <array>
#include <cstdint>
#include <memory>

#include <btBulletDynamicsCommon.h>

#include "core/math/Math.h"
#include "core/physics/ProxyInfo.h"
#include "core/scene/Object.h"

class BoxCollider;
class Collider;
class SceneNode;
struct BodySlot;

struct ColliderSlot {
  Ref<Collider> component;
  Collider* raw = nullptr;       // valid while registered (removed on OnDisable)
  BoxCollider* box = nullptr;    // the same collider as a box, or none
  SceneNode* node = nullptr;
  uint32_t id = 0;
  size_t index = 0;              // position in the world's list

  BodySlot* owner = nullptr;     // none: static
  size_t ownerIndex = 0;         // position in the owner's list
  int layer = 0;
  bool trigger = false;
  bool assigned = false;         // owner, layer and trigger flag are up to date
  bool shapeDirty = true;        // size or centre changed since the shape was made

  std::unique_ptr<btBoxShape> shape;
  Vec3 halfExtents{-1};          // of `shape`, world scale included

  // Static colliders only: an object of their own.
  std::unique_ptr<btCollisionObject> object;
  ProxyInfo info;
  bool inWorld = false;

  // Sum of the transform versions from the collider's node up to its body's
  // node (exclusive), or up to the root for a static collider: it changes
  // whenever any of those nodes moves.
  uint64_t chainVersion = ~0ull;

  const std::array<uint32_t, 32>* matrix = nullptr;  // the world's layer matrix

  // The layer matrix lets this collider's layer meet the other's.
  bool Meets(const ColliderSlot& other) const { return LayersMeet(matrix, layer, other.layer); }
};
