#pragma once
// The physics world over Bullet. The game sees only this class, RigidBody,
// Collider and BoxCollider, never Bullet itself.
//
// Contract:
// - Step(dt) runs exactly one fixed step; the engine calls it from its
//   frame loop, after the physics-step hooks.
// - Contact and trigger hooks are collected during the step and delivered
//   by DeliverContacts() after it, on the main thread, in a stable order.
//   A hook may destroy nodes or add and remove bodies and colliders.
// - Nothing that is not a finite number reaches Bullet: such inputs are
//   refused with a warning and the body keeps its last valid state.
// - Which pairs report: a trigger hook when either collider is a trigger
//   and at least one side has a rigid body (kinematic or not); a collision
//   hook for two solid colliders when at least one side has a body that is
//   not kinematic (a body frozen on every axis counts as not kinematic).
//   Two static colliders, and two colliders of the same body, never meet.
//   Neither do two bodies of one group: the bodies on and below the node of
//   a body whose parts never touch (RigidBody::SetPartsNeverTouch; the
//   topmost such body names the group). Joining or leaving a group, by a
//   node moved to another parent or the flag switched, takes effect at the
//   next step or query: pairs begun inside the group end.
//   Each pair of colliders reports once when it begins touching; it must
//   stop touching before it reports again.
// - Touching: two solid colliders touch from the step one of Bullet's
//   contact points between them reaches zero distance, and while Bullet
//   keeps any point for them. A trigger pair is tested for overlap only
//   (no contact points): it touches from the step its boxes overlap or
//   touch, and while they stay within Bullet's contact breaking distance
//   of each other with their bounding boxes overlapping (TriggerOverlap).

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/engine/Systems.h"
#include "core/math/Math.h"

class Collider;
class Component;
class Engine;
class RigidBody;

class PhysicsWorld final : public PhysicsSystem {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;

  // The world installed in `engine`; nullptr when it has none.
  static PhysicsWorld* Of(const Engine& engine);
  // The world of the engine that owns the component's scene.
  static PhysicsWorld* Of(const Component& c);

  void Step(float dt) override;
  void DeliverContacts() override;
  int BodyCount() const override;
  // Collider pairs touching after the last step (solid and trigger).
  size_t TouchingPairs() const;

  Vec3 Gravity() const;
  void SetGravity(const Vec3& g);

  // Gives trigger pairs Bullet's full contact generation instead of the
  // overlap test: slower, kept to check the overlap test against. Takes
  // effect at the next step.
  void SetFullTriggerContacts(bool on);

  // Layers 0..31. By default every layer meets every layer.
  void SetLayersCollide(int a, int b, bool collide);
  bool LayersCollide(int a, int b) const;

  // Every enabled collider overlapping the sphere, triggers included, on
  // the layers in `layerMask` (bit n for layer n), each once.
  std::vector<Collider*> OverlapSphere(const Vec3& center, float radius, uint32_t layerMask = 0xFFFFFFFFu);
  // Whether OverlapSphere would find anything; stops at the first.
  bool AnyInSphere(const Vec3& center, float radius, uint32_t layerMask = 0xFFFFFFFFu);

  // Every collider box as the simulation holds it (world centre, rotation,
  // half extents), for a debug view. Poses are those of the last step.
  using BoxVisitor = std::function<void(const Collider& c, const Vec3& center, const Quat& rotation,
                                        const Vec3& halfExtents)>;
  void ForEachColliderBox(const BoxVisitor& visit);

  // Called by the components when they come and go or change.
  void AddBody(RigidBody& body);
  void RemoveBody(RigidBody& body);
  void AddCollider(Collider& c);
  void RemoveCollider(Collider& c);
  void ColliderChanged(Collider& c);
  void BodyChanged(RigidBody& body);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};
