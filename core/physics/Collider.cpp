/*
 * Passes a collider's enabling, disabling and shape changes on to its physics world when there is
 * one, and finds the owning body by walking up the node's parents.
 */
#include "core/physics/Collider.h"

#include "core/physics/PhysicsWorld.h"
#include "core/physics/RigidBody.h"
#include "core/scene/SceneNode.h"

void Collider::SetTrigger(bool on) {
  if (isTrigger_ == on) return;
  isTrigger_ = on;
  ShapeChanged();
}

RigidBody* Collider::AttachedRigidbody() const {
  // The nearest enabled body on this node or above, as the world sees it.
  for (const SceneNode* n = &Node(); n; n = n->Parent())
    for (auto& c : n->Components())
      if (auto* rb = dynamic_cast<RigidBody*>(c.get()); rb && !rb->IsDestroying() && rb->IsActiveAndEnabled())
        return rb;
  return nullptr;
}

void Collider::OnEnable() {
  if (PhysicsWorld* w = PhysicsWorld::Of(*this)) w->AddCollider(*this);
}

void Collider::OnDisable() {
  if (PhysicsWorld* w = PhysicsWorld::Of(*this)) w->RemoveCollider(*this);
}

void Collider::ShapeChanged() {
  // Without a handle the world has no record to update, so a change made then is only stored in
  // the collider.
  if (handle_)
    if (PhysicsWorld* w = PhysicsWorld::Of(*this)) w->ColliderChanged(*this);
}
