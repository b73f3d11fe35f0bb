/*
 * Holds a body's settings and velocities, and passes them on to its Bullet body while the world
 * has given it one. Without a Bullet body the fields are the state; with one, the getters read the
 * live velocities from Bullet, and OnDisable copies them back into the fields. Setters of settings
 * store first and then call BodyChanged, so the world sees the new value. Motion calls refuse
 * non-finite input first, leave a body that follows its node alone, and wake the body before
 * changing it.
 */
#include "core/physics/RigidBody.h"

#include <string>

#include "core/physics/BodySlot.h"
#include "core/physics/BulletMath.h"
#include "core/physics/PhysicsWorld.h"
#include "core/platform/Log.h"

using physics::FromBt;
using physics::ToBt;

namespace {
btRigidBody* BulletBody(void* handle) {
  auto* slot = static_cast<BodySlot*>(handle);
  // Null both for no slot and for a slot without a Bullet body, so callers need one check.
  return slot ? slot->body.get() : nullptr;
}

// Frozen axes read and take no velocity.
Vec3 Mask(const Vec3& v, uint32_t constraints, uint32_t x, uint32_t y, uint32_t z) {
  // With FreezePositionY set, (3, -2, 5) becomes (3, 0, 5).
  return Vec3((constraints & x) ? 0 : v.x, (constraints & y) ? 0 : v.y, (constraints & z) ? 0 : v.z);
}

// True means the value was refused and the caller must return without using it.
bool Refuse(const Vec3& v, const char* what, const RigidBody& rb) {
  if (math::IsFinite(v)) return false;
  Log::Warning(std::string("Non-finite ") + what + " refused for the rigid body on node " + rb.Node().Name());
  return true;
}
}  // namespace

// Velocities come through the getters, since the fields of a simulated body can lag behind Bullet.
// The handle is not taken over from the source.
RigidBody::RigidBody(const RigidBody& o)
    : Component(o),
      mass_(o.mass_),
      useGravity_(o.useGravity_),
      kinematic_(o.kinematic_),
      constraints_(o.constraints_),
      partsNeverTouch_(o.partsNeverTouch_),
      velocity_(o.Velocity()),
      angularVelocity_(o.AngularVelocity()) {}

void RigidBody::OnEnable() {
  if (PhysicsWorld* w = PhysicsWorld::Of(*this)) w->AddBody(*this);
}

void RigidBody::OnDisable() {
  // Read back before RemoveBody, while the simulated velocities can still be had from the Bullet
  // body.
  velocity_ = Velocity();
  angularVelocity_ = AngularVelocity();
  if (PhysicsWorld* w = PhysicsWorld::Of(*this)) w->RemoveBody(*this);
}

void RigidBody::SetMass(float m) {
  // Bullet treats a mass of zero as a static body, so zero is refused along with negative,
  // infinite and NaN values.
  if (!std::isfinite(m) || !(m > 0)) {
    Log::Warning("Mass " + std::to_string(m) + " refused for the rigid body on node " + Node().Name() +
                 ": a mass is a finite number above zero");
    return;
  }
  mass_ = m;
  if (handle_)
    if (PhysicsWorld* w = PhysicsWorld::Of(*this)) w->BodyChanged(*this);
}

void RigidBody::SetUseGravity(bool on) {
  useGravity_ = on;
  if (handle_)
    if (PhysicsWorld* w = PhysicsWorld::Of(*this)) w->BodyChanged(*this);
}

void RigidBody::SetKinematic(bool on) {
  if (kinematic_ == on) return;
  kinematic_ = on;
  if (handle_)
    if (PhysicsWorld* w = PhysicsWorld::Of(*this)) w->BodyChanged(*this);
}

void RigidBody::SetPartsNeverTouch(bool on) {
  if (partsNeverTouch_ == on) return;
  partsNeverTouch_ = on;
  if (handle_)
    if (PhysicsWorld* w = PhysicsWorld::Of(*this)) w->BodyChanged(*this);
}

void RigidBody::SetConstraints(uint32_t c) {
  // Unknown bits go before the comparison, so a value differing only in those counts as unchanged.
  c &= FreezeAll;
  if (constraints_ == c) return;
  constraints_ = c;
  if (btRigidBody* b = BulletBody(handle_)) {
    // Frozen axes stop at once.
    b->setLinearVelocity(ToBt(Mask(FromBt(b->getLinearVelocity()), c, FreezePositionX, FreezePositionY, FreezePositionZ)));
    b->setAngularVelocity(ToBt(Mask(FromBt(b->getAngularVelocity()), c, FreezeRotationX, FreezeRotationY, FreezeRotationZ)));
  }
  // The stored copies are masked too, so they hold no motion on a frozen axis.
  velocity_ = Mask(velocity_, c, FreezePositionX, FreezePositionY, FreezePositionZ);
  angularVelocity_ = Mask(angularVelocity_, c, FreezeRotationX, FreezeRotationY, FreezeRotationZ);
  if (handle_)
    if (PhysicsWorld* w = PhysicsWorld::Of(*this)) w->BodyChanged(*this);
}

Vec3 RigidBody::Velocity() const {
  if (btRigidBody* b = BulletBody(handle_)) return FromBt(b->getLinearVelocity());
  return velocity_;
}

void RigidBody::SetVelocity(const Vec3& v) {
  if (Refuse(v, "velocity", *this)) return;
  Vec3 masked = Mask(v, constraints_, FreezePositionX, FreezePositionY, FreezePositionZ);
  // Stored even for a body that follows its node, though Velocity() then still returns what Bullet
  // holds.
  velocity_ = masked;
  if (btRigidBody* b = BulletBody(handle_)) {
    if (FollowsNode()) return;  // a body that follows its node takes its velocity from the node
    // Bullet does not move a sleeping body, and setting a velocity does not wake it.
    b->activate(true);
    b->setLinearVelocity(ToBt(masked));
  }
}

Vec3 RigidBody::AngularVelocity() const {
  if (btRigidBody* b = BulletBody(handle_)) return FromBt(b->getAngularVelocity());
  return angularVelocity_;
}

void RigidBody::SetAngularVelocity(const Vec3& w) {
  if (Refuse(w, "angular velocity", *this)) return;
  Vec3 masked = Mask(w, constraints_, FreezeRotationX, FreezeRotationY, FreezeRotationZ);
  angularVelocity_ = masked;
  if (btRigidBody* b = BulletBody(handle_)) {
    if (FollowsNode()) return;
    b->activate(true);
    b->setAngularVelocity(ToBt(masked));
  }
}

void RigidBody::AddAcceleration(const Vec3& a) {
  if (Refuse(a, "acceleration", *this)) return;
  btRigidBody* b = BulletBody(handle_);
  // Without a Bullet body the acceleration is dropped, not saved for later.
  if (!b || FollowsNode()) return;
  // Bullet divides by the mass and applies the frozen axes; a heavy body
  // can make a finite acceleration an infinite force.
  const Vec3 force = a * mass_;
  // A mass of 1e10 and an acceleration of 1e30 are both finite, but their product 1e40 exceeds the
  // float range of about 3.4e38.
  if (Refuse(force, "force from an acceleration", *this)) return;
  b->activate(true);
  b->applyCentralForce(ToBt(force));
}

void RigidBody::AddVelocityChange(const Vec3& dv) {
  if (Refuse(dv, "velocity change", *this)) return;
  btRigidBody* b = BulletBody(handle_);
  if (!b) {
    // With no body yet, changes add up in the field instead of being lost.
    velocity_ += Mask(dv, constraints_, FreezePositionX, FreezePositionY, FreezePositionZ);
    return;
  }
  if (FollowsNode()) return;
  b->activate(true);
  // Takes effect at once and regardless of mass. The mask is needed because setLinearVelocity does
  // not apply Bullet's linear factor.
  b->setLinearVelocity(b->getLinearVelocity() + ToBt(Mask(dv, constraints_, FreezePositionX, FreezePositionY, FreezePositionZ)));
}

void RigidBody::AddForce(const Vec3& f) {
  if (Refuse(f, "force", *this)) return;
  btRigidBody* b = BulletBody(handle_);
  if (!b || FollowsNode()) return;
  b->activate(true);
  // Here the mass counts: a force of 20 on a mass of 4 accelerates by 5. No mask is needed, as
  // applyCentralForce applies the linear factor itself.
  b->applyCentralForce(ToBt(f));
}
