#pragma once
// The contact behaviour of one brick of a brick-built arm. The bricks of an
// arm are the children of the arm node, in segment order, each with a
// collider and a rigid body of its own; the hierarchy root carries the
// fighter's Character (when there is one).
//
// A brick touched by another fighter's body or by another fighter's live
// brick comes loose together with the bricks after it: they hang on it as
// one compound body on the loose layer, solid and free under gravity, and are
// destroyed half a second later. A loose brick reacts to nothing.
//
// The trigger hook runs on the main thread during the physics step's
// contact delivery; `other` may belong to a node destroyed earlier in it.

#include "core/routine/Routine.h"
#include "core/scene/Component.h"

class Brick final : public Component {
  INKFIST_COMPONENT(Brick)
 public:
  static constexpr float kShrinkTime = 0.5f;

  // The brick has come loose.
  bool rolling = false;

  void OnTrigger(Collider& other) override;

  // Takes one hit; when the brick has no strength left it comes loose with
  // the bricks after it among its siblings. Nothing once loose.
  void Fall();
  // Comes loose alone: a free root body on the loose layer, destroyed after
  // kShrinkTime seconds with whatever hangs on it.
  void Roll();
  // Destroys every sibling whose local x is greater than this brick's (the
  // rest of an arm drawn to the right), then this brick.
  void DestroyBranch();

 private:
  Routine ShrinkToZero(float shrinkTime);

  // Hits the brick still absorbs: a fresh brick comes loose on its first.
  int32_t strenght = 0;
};
