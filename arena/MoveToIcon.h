#pragma once
// A flying coin: rests for a second, then flies to the money icon on the
// screen, approaching `targetScale` on the way, and on arrival adds 2 to
// the money. A coin with no money counter or camera rig to fly to stays
// where it is and adds nothing.

#include "core/math/Math.h"
#include "core/routine/Routine.h"
#include "core/scene/Component.h"

class MoveToIcon final : public Component {
  INKFIST_COMPONENT(MoveToIcon)
 public:
  Vec3 targetScale{1};

  void OnStart() override;

 private:
  Routine move();
  // The money icon: the parent of the money counter's text.
  Ref<SceneNode> Target;
};
