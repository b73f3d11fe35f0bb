#pragma once
// The contact behaviour of a fighter's arm mesh node. The arm builder
// attaches it to every arm it places for a fighter; what it does on
// contact belongs to the arm-hit behaviour.

#include "core/scene/Component.h"

class SplineBrick final : public Component {
  INKFIST_COMPONENT(SplineBrick)
};
