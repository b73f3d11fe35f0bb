#pragma once
// A rigid body on a node. Its shape is the compound of the box colliders on
// its node and on descendants up to the next node with a body of its own.
//
// Defaults as a common engine has them: mass 1, gravity on, dynamic,
// nothing frozen. A dynamic body writes its pose to its node after every
// step; a kinematic body, or one frozen on every axis, follows its node.
// A node moved by code teleports its body and keeps its velocity.
//
// A body whose parts never touch (off by default) makes one group of every
// body on its node and below it: two boxes of the group never meet, so a
// fighter's arms pass through its own body. The topmost such body names
// the group; a node moved into or out of its subtree changes group at the
// next step or query.

#include <cstdint>

#include "core/math/Math.h"
#include "core/scene/Component.h"

// Per-axis freezing, in world axes.
enum Constraints : uint32_t {
  FreezeNone = 0,
  FreezePositionX = 1 << 1,
  FreezePositionY = 1 << 2,
  FreezePositionZ = 1 << 3,
  FreezeRotationX = 1 << 4,
  FreezeRotationY = 1 << 5,
  FreezeRotationZ = 1 << 6,
  FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
  FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
  FreezeAll = FreezePosition | FreezeRotation,
};

class RigidBody final : public Component {
  INKFIST_COMPONENT(RigidBody)
 public:
  RigidBody() = default;
  // A copy has the same settings and velocity and starts outside the world.
  RigidBody(const RigidBody& o);

  float Mass() const { return mass_; }
  void SetMass(float m);  // finite and > 0, else refused with a warning

  bool UseGravity() const { return useGravity_; }
  void SetUseGravity(bool on);

  bool IsKinematic() const { return kinematic_; }
  void SetKinematic(bool on);

  uint32_t GetConstraints() const { return constraints_; }
  void SetConstraints(uint32_t c);

  bool PartsNeverTouch() const { return partsNeverTouch_; }
  void SetPartsNeverTouch(bool on);

  Vec3 Velocity() const;
  void SetVelocity(const Vec3& v);
  Vec3 AngularVelocity() const;
  void SetAngularVelocity(const Vec3& w);

  // Changes the velocity by a * dt over the next physics step, whatever
  // the mass ("force as an acceleration").
  void AddAcceleration(const Vec3& a);
  // An instant change of velocity, whatever the mass.
  void AddVelocityChange(const Vec3& dv);
  // A force in newtons over the next step (divided by the mass).
  void AddForce(const Vec3& f);

  // True when the body follows its node instead of being simulated:
  // kinematic, or frozen on every axis.
  bool FollowsNode() const { return kinematic_ || (constraints_ & FreezeAll) == FreezeAll; }

  // The physics world's private data for this body.
  void* Handle() const { return handle_; }
  void SetHandle(void* h) { handle_ = h; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  float mass_ = 1;
  bool useGravity_ = true;
  bool kinematic_ = false;
  uint32_t constraints_ = FreezeNone;
  bool partsNeverTouch_ = false;
  Vec3 velocity_{0};         // kept while not in a world
  Vec3 angularVelocity_{0};
  void* handle_ = nullptr;
};
