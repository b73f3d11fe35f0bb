#pragma once
// The physics world's record of one enabled rigid body: the Bullet body
// with the compound of its solid colliders, and a separate collision object
// without contact response for its trigger colliders.

#include <cstdint>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "core/math/Math.h"
#include "core/physics/ProxyInfo.h"
#include "core/scene/Object.h"

class RigidBody;
class SceneNode;
struct ColliderSlot;

struct BodySlot {
  Ref<RigidBody> component;
  RigidBody* raw = nullptr;     // valid while registered (removed on OnDisable)
  SceneNode* node = nullptr;
  uint32_t id = 0;
  size_t index = 0;             // position in the world's list

  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> solid;        // in the body frame (centre of mass)
  std::unique_ptr<btCollisionObject> triggerObject;
  std::unique_ptr<btCompoundShape> triggers;     // in the node frame
  ProxyInfo solidInfo;
  ProxyInfo triggerInfo;
  std::vector<ColliderSlot*> colliders;

  Vec3 com{0};                  // centre of mass in the node frame
  Vec3 scale{1};                // the node's world scale the shapes were made for
  bool inWorld = false;
  bool triggerInWorld = false;
  bool shapeDirty = true;       // colliders, scale or mode changed: rebuild before the step
  bool bulletKinematic = false; // kinematic, or frozen on every axis: follows its node
  uint32_t group = 0;           // id of the topmost body above or on its node whose parts never touch
  bool partsApart = false;      // the component's flag as the groups last saw it

  uint64_t chainVersion = ~0ull;  // of the node and its ancestors, when last synced
  Vec3 lastPos{0};              // last valid node pose
  Quat lastRot{1, 0, 0, 0};
  btVector3 lastVelocity{0, 0, 0};
  btVector3 lastAngular{0, 0, 0};
};
