#pragma once
// Base of the colliders. A collider belongs to the nearest rigid body on
// its node or above it; with none above, it is static.

#include "core/math/Math.h"
#include "core/scene/Component.h"

class RigidBody;

class Collider : public Component {
 public:
  bool IsTrigger() const { return isTrigger_; }
  // Switching between solid and trigger takes effect at once: the next
  // step or query sees it.
  void SetTrigger(bool on);

  // The rigid body this collider belongs to, or nullptr when static.
  RigidBody* AttachedRigidbody() const;

  // The point of this collider closest to `world` (world space); `world`
  // itself when it lies inside.
  virtual Vec3 ClosestPoint(const Vec3& world) const = 0;

  // The physics world's private data for this collider (none while the
  // collider is out of the world).
  void* Handle() const { return handle_; }
  void SetHandle(void* h) { handle_ = h; }

 protected:
  Collider() = default;
  // A copy starts outside the world; it joins on its own OnEnable.
  Collider(const Collider& o) : Component(o), isTrigger_(o.isTrigger_) {}
  void OnEnable() override;
  void OnDisable() override;
  // The physics world rebuilds the shape of the owning body.
  void ShapeChanged();

 private:
  bool isTrigger_ = false;
  void* handle_ = nullptr;
};
