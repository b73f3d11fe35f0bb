#pragma once
// The contact behaviour of a fighter's arm mesh. The arm mesh node's parent
// is the arm node (arm1 or arm2), its hierarchy root carries the fighter's
// Character, and its collider boxes are triggers on a body frozen in place.
// A contact with anything outside its own fighter and not come loose
// (root on the loose layer) pushes a touched fighter body and breaks the
// arm at the point of contact.
//
// Both hooks run on the main thread during the physics step's contact
// delivery; either partner may be destroyed by an earlier hook.

#include "core/scene/Component.h"

class SplineBrick final : public Component {
  INKFIST_COMPONENT(SplineBrick)
 public:
  // Another collider entered one of the arm's boxes: push a touched
  // fighter, then break at the point of `other` closest to the arm's origin.
  void OnTrigger(Collider& other) override;
  // A solid contact with another fighter's arm: break at the first contact
  // point, then push the other arm's fighter.
  void OnCollision(const Collision& contact) override;
};
