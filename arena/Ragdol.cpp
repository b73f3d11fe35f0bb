/*
 * Hands the limbs to either animation or physics by writing opposite flags: the animator and the
 * kinematic setting get `!active`, the colliders get `active`.
 */
#include "arena/Ragdol.h"

#include "core/physics/Collider.h"
#include "core/physics/RigidBody.h"
#include "fighters/Animator.h"

void Ragdol::OnStart() { SetActive(false); }

void Ragdol::SetActive(bool active) {
  if (auto* anim = GetComponent<Animator>()) anim->SetEnabled(!active);
  for (auto& c : colliders) {
    if (!c) continue;
    c->SetEnabled(active);
    if (auto* body = c->Node().GetComponent<RigidBody>()) body->SetKinematic(!active);
  }
}

void Ragdol::OnCloned(const CloneMap& map) {
  for (auto& c : colliders) map.Remap(c);
}
